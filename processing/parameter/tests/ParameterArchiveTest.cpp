// ctest-label: subsystem-2
// A parameter in the saved state. A host saves while it automates on its audio thread: the save
// writes a value it read and must leave the parameter to whoever sets it meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <streambuf>

#include <boost/archive/text_oarchive.hpp>

#include "processing/GraphArchiveClasses.h"
#include "processing/parameter/Parameter.h"

namespace {

using processing::parameter::Parameter;

/// Output that sets the parameter to a new value at every write, as automation may while a save
/// runs, and counts the writes that found it at another value than the one set last.
class SettingAtEveryWrite : public std::streambuf {
public:
    explicit SettingAtEveryWrite(Parameter& set) : set(set) {}
    int writes = 0;
    int changedByOthers = 0;

protected:
    int overflow(int c) override {
        step();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        step();
        return n;
    }

private:
    void step() {
        if (writes > 0 && set.getValue() != last) ++changedByOthers;
        ++writes;
        last = static_cast<float>(writes % 100) / 100.0f;
        set.setValue(last);
    }
    Parameter& set;
    float last = 0.0f;
};

TEST(ParameterArchive, ASaveNeverWritesTheLiveValueBack) {
    auto p = Parameter::create(0);
    p->setValue(0.5f);
    SettingAtEveryWrite output(*p);
    {
        std::ostream stream(&output);
        boost::archive::text_oarchive archive(stream);
        processing::registerGraphArchiveClasses(archive);
        const std::shared_ptr<Parameter> written = p;
        archive << written;
    }
    EXPECT_GT(output.writes, 10);
    EXPECT_EQ(output.changedByOthers, 0);
}

}  // namespace
