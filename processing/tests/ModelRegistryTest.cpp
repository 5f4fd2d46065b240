// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/ModelFactoryRestorer.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/com/Exception.h"

namespace {

using gwl::processing::ModelFactory;
using Adapter = std::shared_ptr<::processing::ProcessAdapter>;

ModelFactory& factory() {
    gwl::processing::registerModelFactoryTypes();
    return ModelFactory::instance();
}

template <class T>
std::function<bool(const Adapter&)> isA(std::uint64_t inputs = 0, std::uint64_t outputs = 0) {
    return [inputs, outputs](const Adapter& made) {
        if (!std::dynamic_pointer_cast<T>(made)) return false;
        if (inputs && made->getNumInputNodes() != inputs) return false;
        if (outputs && made->getNumOutputNodes() != outputs) return false;
        return true;
    };
}

/// The creator gives no object (a receiver without its sender).
bool nothing(const Adapter& made) { return !made; }

struct Row {
    std::string key;
    std::string typeName;
    std::function<bool(const Adapter&)> made;  // empty: the creation fails with `error`
    std::string error;                         // appended to the type name, or the whole text
    bool whole = false;                        // `error` is the whole text of an IllegalStateException
};

// Every key, what its type names create, or the error they give while the creator is not there.
std::vector<Row> rows() {
    using namespace ::processing;
    const std::string noCreator = " no creator found";
    // The plug-in nodes' creators open the file at once. A VST 2.x file that does not load still
    // gives a node (it keeps its place and state in the circuit); other formats give none here.
    const std::string noPlugin = "try to creating plugin without impl.";
    return {
        {"au.Plugin", "gwl.processing.au.Plugin('/p/a.so')", nullptr, noPlugin, true},
        {"internal-private.DCTester", "gwl.processing.internal-private.DCTester", isA<DCTester>(), ""},
        {"internal.ADSRTrigger", "gwl.processing.internal.ADSRTrigger", isA<ADSRTrigger>(), ""},
        {"internal.InputStep", "gwl.processing.internal.InputStep", isA<InputStep>(2, 1), ""},
        {"internal.InputStep", "gwl.processing.internal.InputStep(3, 0)", isA<InputStep>(3, 1), ""},
        {"internal.InputSwitch", "gwl.processing.internal.InputSwitch", isA<InputSwitch>(2, 1), ""},
        {"internal.InputSwitch", "gwl.processing.internal.InputSwitch(5, 0)", isA<InputSwitch>(5, 1), ""},
        {"internal.MidiProcessor", "gwl.processing.internal.MidiProcessor", isA<MidiProcessor>(), ""},
        {"internal.OutputStep", "gwl.processing.internal.OutputStep", isA<OutputStep>(1, 2), ""},
        {"internal.OutputStep", "gwl.processing.internal.OutputStep(0, 3)", isA<OutputStep>(1, 3), ""},
        {"internal.OutputSwitch", "gwl.processing.internal.OutputSwitch", isA<OutputSwitch>(1, 2), ""},
        {"internal.OutputSwitch", "gwl.processing.internal.OutputSwitch(0, 4)", isA<OutputSwitch>(1, 4), ""},
        {"internal.Pan", "gwl.processing.internal.Pan", isA<Pan>(), ""},
        {"internal.Pan", "gwl.processing.internal.Pan(3, 3)", isA<Pan>(1, 0), ""},  // indices ignored
        {"internal.PeakTracker", "gwl.processing.internal.PeakTracker", isA<PeakTracker>(), ""},
        {"internal.Volume", "gwl.processing.internal.Volume", isA<Volume>(), ""},
        {"interprocess.RemoteChReceiver", "gwl.processing.interprocess.RemoteChReceiver('chan')", nothing, ""},
        // The first-generation node keeps its place for a file that does not load, as the second does.
        {"legacy.VST2xPlugin", "gwl.processing.legacy.VST2xPlugin('/p/a.so')", isA<VSTPlugin>(), ""},
        {"legacy.VST2xPlugin", "gwl.processing.legacy.VST2xPlugin", nullptr, noCreator},
        {"lua.Plugin", "gwl.processing.lua.Plugin('/p/s.lua')", isA<gwl::processing::Plugin>(), ""},
        // A type name admits no underscore: this key of older states is reached through the archive
        // alone.
        {"private_int.DCTester", "gwl.processing.private_int.DCTester", nullptr, " not found"},
        {"unknown-plugin.Plugin", "gwl.processing.unknown-plugin.Plugin('/p/a.so')", isA<gwl::processing::Plugin>(),
         ""},
        {"vst2x.Plugin", "gwl.processing.vst2x.Plugin('/p/a.so')", isA<gwl::processing::Plugin>(), ""},
        {"vst2x.Plugin", "gwl.processing.vst2x.Plugin", nullptr, noCreator},  // plug-ins need a location
        {"vst2x.Plugin", "gwl.processing.vst2x.Plugin('')", nullptr, noCreator},
        {"vst3x.Plugin", "gwl.processing.vst3x.Plugin('/p/a.so')", nullptr, noPlugin, true},
        // No key: a DirectX plug-in record names a package that nothing registers.
        {"", "gwl.processing.dx.Plugin('/p/a.so')", nullptr, " not found"},
    };
}

TEST(ModelTypeRegistry, EveryKeyCreatesItsObjectOrGivesItsError) {
    auto host = std::make_shared<::processing::testkit::TestHostInfo>();
    std::map<std::string, int> rowsPerKey;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.typeName);
        ++rowsPerKey[row.key];
        if (row.made) {
            Adapter made = factory().create(row.typeName, host);
            EXPECT_TRUE(row.made(made));
            if (!made) continue;
            EXPECT_EQ(made->getHostInfo(), host);
            EXPECT_EQ(made->getSelf().lock(), made);
            continue;
        }
        try {
            factory().create(row.typeName, host);
            ADD_FAILURE() << "no exception";
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_FALSE(row.whole);
            EXPECT_EQ(std::string(e.what()), row.typeName + row.error);
            EXPECT_EQ(e.file, "processing/ModelFactory.cpp");
        } catch (const tarsel::com::exceptions::IllegalStateException& e) {
            EXPECT_TRUE(row.whole);
            EXPECT_EQ(std::string(e.what()), row.error);
        }
    }
    // The table covers every key of the registry and no other.
    rowsPerKey.erase("");
    std::vector<std::string> covered;
    for (const auto& [key, count] : rowsPerKey) covered.push_back(key);
    EXPECT_EQ(covered, gwl::processing::modelTypeKeys());
}

TEST(ModelTypeRegistry, KeysInByteOrder) {
    const auto& keys = gwl::processing::modelTypeKeys();
    EXPECT_EQ(keys.size(), 18u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // "-" sorts before ".", "internal" before "interprocess".
    EXPECT_LT(std::string("internal-private.DCTester"), std::string("internal.ADSRTrigger"));
    EXPECT_EQ(keys[1], "internal-private.DCTester");
    EXPECT_EQ(keys[11], "interprocess.RemoteChReceiver");

    std::vector<std::string> found;
    factory().getKeys(found, "");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, keys);
    // Registering again changes nothing.
    gwl::processing::registerModelFactoryTypes();
    std::vector<std::string> again;
    factory().getKeys(again, "");
    EXPECT_EQ(again.size(), keys.size());

    std::vector<std::string> internal;
    factory().getKeys(internal, "internal\\..*");
    EXPECT_EQ(internal.size(), 9u);
    for (const auto& key : internal) EXPECT_EQ(key.rfind("internal.", 0), 0u) << key;
    std::vector<std::string> plugins;
    factory().getKeys(plugins, ".*\\.Plugin");
    std::sort(plugins.begin(), plugins.end());
    EXPECT_EQ(plugins, (std::vector<std::string>{"au.Plugin", "lua.Plugin", "unknown-plugin.Plugin", "vst2x.Plugin",
                                                 "vst3x.Plugin"}));
}

TEST(ModelTypeRegistry, DeclaredKeysTakeTheirCreatorLater) {
    ModelFactory& f = factory();
    const ::processing::testkit::ModelFactoryRestorer restore;  // the test's key goes with the test
    f.declareKey("testlater.Plugin");
    f.declareKey("testlater.Plugin");
    auto host = std::make_shared<::processing::testkit::TestHostInfo>();
    EXPECT_THROW(f.create("gwl.processing.testlater.Plugin('x')", host),
                 tarsel::com::exceptions::IllegalArgumentException);
    std::string location;
    EXPECT_TRUE(f.registerCreator(
        "testlater.Plugin", ModelFactory::TextCreator([&location](ModelFactory::HostInfoPtr h, std::string text) {
            location = text;
            return ModelFactory::ProcessAdapterPtr(::processing::makePObject<::processing::Pan>(h));
        })));
    EXPECT_TRUE(f.create("gwl.processing.testlater.Plugin('/a b/c.so')", host));
    EXPECT_EQ(location, "/a b/c.so");
    // Declaring a key that has creators leaves them.
    f.declareKey("testlater.Plugin");
    EXPECT_TRUE(f.create("gwl.processing.testlater.Plugin('y')", host));
    EXPECT_EQ(location, "y");
}

TEST(ModelTypeRegistry, CreatePluginCastsOrReleases) {
    auto host = std::make_shared<::processing::testkit::TestHostInfo>();
    // The plug-in node's class stands in as the class cast to.
    auto volume = factory().createPlugin<::processing::Volume>("gwl.processing.internal.Volume", host);
    EXPECT_TRUE(volume);
    const auto parametersBefore = ::processing::parameter::Parameter::getLiveCount();
    auto none = factory().createPlugin<::processing::Pan>("gwl.processing.internal.Volume", host);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(::processing::parameter::Parameter::getLiveCount(), parametersBefore);  // released
    EXPECT_THROW(factory().createPlugin<::processing::Pan>("gwl.processing.vst2x.Plugin", host),
                 tarsel::com::exceptions::IllegalArgumentException);
}

}  // namespace
