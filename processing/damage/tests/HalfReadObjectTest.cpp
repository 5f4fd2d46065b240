// ctest-label: subsystem-6
// An object of the graph whose read fails half-way is destroyed with the archive. The archive
// library makes the object, reads its fields and only then hands it to a shared pointer; a read
// that failed before the object's self pointer left an object nobody owned. A parameter's record
// is cut at every length: whatever the load gives, once it is dropped no parameter is left alive.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/BoundedArchiveInput.h"
#include "processing/CheckedTextIArchive.h"
#include "processing/parameter/Parameter.h"

namespace {

using processing::parameter::Parameter;

std::string savedParameter() {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out.register_type<Parameter>();
        auto parameter = Parameter::create(3);
        parameter->setName("a parameter with a long name");
        parameter->setValue(0.25f);
        out << parameter;
    }
    return text.str();
}

// Loads the text; true when a parameter came back.
bool loadParameter(const std::string& text) {
    gwl::processing::BoundedArchiveInput input(text);
    try {
        gwl::processing::CheckedTextIArchive in(input);
        in.register_type<Parameter>();
        std::shared_ptr<Parameter> parameter;
        in >> parameter;
        return parameter != nullptr && parameter->getValue() == 0.25f;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(HalfReadObject, AParameterCutAtEveryLengthLeavesNoParameterAlive) {
    const std::string saved = savedParameter();
    const auto before = Parameter::getLiveCount();
    ASSERT_TRUE(loadParameter(saved));
    EXPECT_EQ(Parameter::getLiveCount(), before);
    // The record starts after the archive's header line.
    const std::size_t recordStart = saved.find('\n') + 1;
    const std::size_t nameAt = saved.find("a parameter with a long name");
    ASSERT_NE(nameAt, std::string::npos);
    int refused = 0, refusedInTheName = 0;
    for (std::size_t cut = recordStart; cut < saved.size(); ++cut) {
        if (!loadParameter(saved.substr(0, cut))) {
            ++refused;
            if (cut > nameAt && cut < nameAt + 10) ++refusedInTheName;
        }
        ASSERT_EQ(Parameter::getLiveCount(), before) << "a cut at " << cut << " of " << saved.size();
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(refusedInTheName, 9);  // made, then its read failed before its self pointer
}

}  // namespace
