// A process adapter for the graph tests: it passes, delays, scales and counts its blocks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <boost/serialization/base_object.hpp>

#include "processing/ProcessAdapter.h"

namespace processing::testkit {

/// Output pin o carries input pin o's block (a copy of input 0 when there are fewer inputs,
/// silence when there is none), scaled by `gain` and delayed by `latency` samples. Counts calls.
class TestAdapter : public ProcessAdapter, public com::Serializable {
public:
    TestAdapter(const std::shared_ptr<IHostInfo>& host, std::uint64_t inputs, std::uint64_t outputs,
                std::uint64_t latency = 0, float gain = 1.0f)
        : ProcessAdapter(host, inputs, outputs), latency(latency), gain(gain), own(outputs), lines(outputs) {}
    TestAdapter() = default;

    std::uint64_t getLatency() override { return latency; }
    void setLatency(std::uint64_t samples) { latency = samples; }
    /// Announces a new latency the way a processor does.
    void announceLatency(std::uint64_t samples) {
        std::uint64_t old = latency.exchange(samples);
        PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("process delay", old, samples));
    }

    void process(std::uint32_t n) override {
        ++calls;
        std::vector<Frames*> in;
        for (auto& pin : inputNodes) in.push_back(pin->popFrames());
        for (std::size_t o = 0; o < outputNodes.size(); ++o) {
            Frames* block;
            if (o < in.size()) {
                block = in[o];
            } else if (!in.empty()) {
                own[o].copyFrom(*in[0], n);
                block = &own[o];
            } else {
                own[o].setLength(n);
                own[o].clear(n);
                block = &own[o];
            }
            delayAndScale(lines[o], *block, n);
            outputNodes[o]->PushAndCopy(block, n);
        }
    }

    int calls = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<ProcessAdapter>(*this);
    }

private:
    void delayAndScale(std::array<std::deque<float>, 2>& line, Frames& block, std::uint32_t n) {
        for (int c = 0; c < 2; ++c) {
            float* s = block.getChannel(c);
            for (std::uint32_t k = 0; k < n; ++k) {
                line[c].push_back(s[k] * gain);
                if (line[c].size() > latency.load()) {
                    s[k] = line[c].front();
                    line[c].pop_front();
                } else {
                    s[k] = 0.0f;
                }
            }
        }
    }

    std::atomic<std::uint64_t> latency{0};
    float gain = 1.0f;
    std::vector<Frames> own;
    std::vector<std::array<std::deque<float>, 2>> lines;
};

}  // namespace processing::testkit
