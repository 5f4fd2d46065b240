// Processors on their own and through a saved state, for the processing tests: a processor run
// block by block, and objects written to a text archive and read back with the plug-in's own
// archive registration, so that the archive code is compiled once, in the processors' units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processing/IHostInfo.h"
#include "processing/PObject.h"
#include "processing/ProcessAdapter.h"

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace processing::testkit {

/// A stereo signal: left and right sample vectors of equal length.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t n = 0, float l = 0.0f, float r = 0.0f) : left(n, l), right(n, r) {}
    std::size_t size() const { return left.size(); }
};

/// Runs `adapter` (one input pin, one output pin) over `input` in blocks of `blockSize` and
/// returns what its output pin handed on.
Stereo run(ProcessAdapter& adapter, const Stereo& input, std::uint32_t blockSize);

/// The test hosts, then what the plug-in registers: the graph's classes and every key of the
/// model factory (the built-in processors registered first).
void registerArchiveClasses(boost::archive::text_oarchive& ar);
void registerArchiveClasses(boost::archive::text_iarchive& ar);

/// Hands a test host read from an archive the facts of the writer's host (test hosts do not
/// archive them); a `sampleRate` above 0 replaces the writer's rate.
void handFactsOn(const std::shared_ptr<IHostInfo>& writer, const std::shared_ptr<IHostInfo>& reader,
                 float sampleRate = 0.0f);

struct RoundTripOptions {
    std::string* text = nullptr;    ///< receives the archive's text
    float readerSampleRate = 0.0f;  ///< above 0: the reader's host runs at this rate
};

/// Writes the host info, then the objects (each through a shared pointer to PObject), and reads
/// them back the same way; the host read back has the writer's facts before the objects load.
std::vector<std::shared_ptr<PObject>> roundTripObjects(const std::shared_ptr<IHostInfo>& host,
                                                       const std::vector<std::shared_ptr<PObject>>& objects,
                                                       std::shared_ptr<IHostInfo>& hostBack,
                                                       const RoundTripOptions& options = {});

/// The same for any host type, the host read back cast to `Back`.
template <class Host, class Back>
std::vector<std::shared_ptr<PObject>> roundTrip(const std::shared_ptr<Host>& host,
                                                const std::vector<std::shared_ptr<PObject>>& objects,
                                                std::shared_ptr<Back>& hostBack, const RoundTripOptions& options = {}) {
    std::shared_ptr<IHostInfo> back;
    auto read = roundTripObjects(host, objects, back, options);
    hostBack = std::dynamic_pointer_cast<Back>(back);
    return read;
}

}  // namespace processing::testkit
