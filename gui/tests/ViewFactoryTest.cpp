// ctest-label: subsystem-17
// The view factory and its registrations: the type names it takes and refuses, the eighteen keys
// of the processor views in their order, and the archive registrars that give the view classes
// their numbers in every saved view state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "gui/ViewFactory.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "tarsel/com/Exception.h"
#include "gui/testing/ClassOf.h"

namespace viewfactorytest {

// Registered after the factory's classes: its number shows how many came before it.
struct FactorySentinel {
    // The value is the same in every text, so two sentinel texts differ only through the class
    // number written with it.
    int value = 7;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & value;
    }
};

}  // namespace viewfactorytest

namespace {

namespace gc = gwl::gui::components;
namespace pt = gwl::gui::components::processorTypes;
using gc::GwlConcreteProcessor;
using gwl::gui::ViewFactory;
using gwl::gui::testkit::classOf;

// Each test starts here, so it can run alone or in whatever order. The factory is one shared
// instance and the registrations run again on each call; that is harmless only because a repeat
// adds nothing, which the last test holds.
ViewFactory& registeredFactory() {
    gwl::gui::registerViewFactoryTypes();
    return ViewFactory::instance();
}

// One expected registration: the key as the factory lists it, without the "gwl.gui." that create()
// takes before it, and the class of the view it makes.
struct KeyRow {
    std::string key;
    // A std::type_index because std::type_info cannot be copied into a vector row.
    std::type_index viewClass;
};

template <class T>
KeyRow keyRow(const std::string& key) {
    return {key, std::type_index(typeid(GwlConcreteProcessor<T>))};
}

// Seven plug-in keys share one view class and the other eleven have one each, so 18 keys make 1 +
// 11 = 12 classes.
const std::vector<KeyRow>& keyTable() {
    static const std::vector<KeyRow> table = {
        keyRow<pt::Plugin>("vst2x.Plugin"),
        keyRow<pt::Plugin>("vst3x.Plugin"),
        keyRow<pt::Plugin>("au.Plugin"),
        keyRow<pt::Plugin>("dx.Plugin"),
        keyRow<pt::Plugin>("lua.Plugin"),
        keyRow<pt::Plugin>("unknown-plugin.Plugin"),
        keyRow<pt::Plugin>("bridged-plugin.Plugin"),
        keyRow<pt::Volume>("internal.Volume"),
        keyRow<pt::Pan>("internal.Pan"),
        keyRow<pt::InStep>("internal.InputStep"),
        keyRow<pt::OutStep>("internal.OutputStep"),
        keyRow<pt::InSwitch>("internal.InputSwitch"),
        keyRow<pt::OutSwitch>("internal.OutputSwitch"),
        keyRow<pt::ADSR>("internal.ADSRTrigger"),
        keyRow<pt::PeakTracker>("internal.PeakTracker"),
        keyRow<pt::MIDIReceiver>("internal.MidiProcessor"),
        keyRow<pt::RemoteChReceiver>("interprocess.RemoteChReceiver"),
        keyRow<pt::DCTester>("internal-private.DCTester"),
    };
    return table;
}

TEST(ViewFactory, HoldsTheEighteenKeysEachMakingItsClass) {
    ViewFactory& factory = registeredFactory();
    std::vector<std::string> keys;
    factory.getKeys(keys);
    std::vector<std::string> expected;
    for (const KeyRow& row : keyTable()) expected.push_back(row.key);
    // Both lists are sorted, so the order in which the factory hands out its keys does not matter
    // here, while a missing, extra or doubled key still fails.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    for (const KeyRow& row : keyTable()) {
        SCOPED_TRACE(row.key);
        auto view = factory.create("gwl.gui." + row.key);
        ASSERT_TRUE(view);
        EXPECT_EQ(std::type_index(classOf(view)), row.viewClass);
        EXPECT_EQ(view->getComponentPtr(), view) << "made with its self link";
    }
    // The key's last part names the view; the kind of plug-in before the dot does not show in it.
    auto plugin = factory.create("gwl.gui.bridged-plugin.Plugin");
    EXPECT_EQ(plugin->getName(), "Plugin");
}

TEST(ViewFactory, TakesAndRefusesTypeNames) {
    ViewFactory& factory = registeredFactory();
    struct NameCase {
        std::string typeName;
        std::string line;  // "" when a view is made
    };
    // Names that lack the exact "gwl.gui." beginning are refused with "31"; those that have it but
    // end in an unregistered key are refused with "40". Case counts in both parts, and an argument
    // list after the key does not hinder the lookup.
    const std::vector<NameCase> cases = {
        {"gwl.gui.internal.Volume", ""},
        {"gwl.gui.internal.Volume('x')", ""},
        {"gwl.gui.internal.InputSwitch(4, 0)", ""},
        {"gwl.lua.internal.Volume", "31"},
        {"gwl.GUI.internal.Volume", "31"},
        {"", "31"},
        {"not a type name", "31"},
        {"gwl.gui.internal.NoSuchProcessor", "40"},
        {"gwl.gui.Internal.Volume", "40"},
        {"gwl.gui.internal.volume", "40"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.typeName);
        try {
            auto view = factory.create(c.typeName);
            // Reached only when a view was made, so a row that expects a refusal fails here; a row
            // that expects a view fails in the handler, where the exception's line is not empty.
            EXPECT_EQ(c.line, "");
            EXPECT_TRUE(view);
        } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.file, "gui/ViewFactory");
            EXPECT_EQ(std::string(e.what()), c.typeName + " not found");
        }
    }
    // Each call makes a new object, with or without arguments, and the arguments do not change the
    // class.
    auto one = factory.create("gwl.gui.internal.Volume");
    auto two = factory.create("gwl.gui.internal.Volume('x')");
    EXPECT_NE(one, two);
    EXPECT_EQ(classOf(one), classOf(two));
}

TEST(ViewFactory, ATakenKeyKeepsItsCreatorAndAddsNoRegistrar) {
    ViewFactory& factory = registeredFactory();
    const std::size_t registrars = factory.registrarCount();
    // The first creator wins. The refusal must also leave the registrar list alone: a registrar
    // added for a refused key could bring a class into the archive numbering. The shared factory
    // stays as it was for the other tests.
    EXPECT_FALSE(factory.registerCreator<GwlConcreteProcessor<pt::Pan>>(
        "internal.Volume", [] { return GwlConcreteProcessor<pt::Pan>::create(); }));
    EXPECT_EQ(factory.registrarCount(), registrars);
    auto view = factory.create("gwl.gui.internal.Volume");
    EXPECT_EQ(classOf(view), typeid(GwlConcreteProcessor<pt::Volume>));
}

/// An archive's text after the registrations and one object of a class registered after them.
template <class Registrations>
std::string sentinelAfter(Registrations registrations) {
    // Boost numbers classes in the order they are first registered, and registering one again
    // takes no new number. The sentinel's number therefore equals the count of distinct classes
    // registered before it.
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    registrations(out);
    out.register_type<viewfactorytest::FactorySentinel>();
    out << std::make_shared<viewfactorytest::FactorySentinel>();
    return text.str();
}

// There is one registrar per key, so the plug-in class is registered seven times but numbered
// once. Numbers start at 0: the twelve classes take 0 to 11 and the sentinel gets 12, from the
// factory as from the list written out below.
TEST(ViewFactory, EighteenRegistrarsGiveTwelveClassesInTableOrder) {
    ViewFactory& factory = registeredFactory();
    EXPECT_EQ(factory.registrarCount(), 18u);
    const std::string byFactory = sentinelAfter([&](auto& out) { factory.registerTypes(out); });
    const std::string byTable = sentinelAfter([](auto& out) {
        // The archive type is a template parameter of the lambda, so the word "template" is needed
        // for the call to parse.
        out.template register_type<GwlConcreteProcessor<pt::Plugin>>();
        out.template register_type<GwlConcreteProcessor<pt::Volume>>();
        out.template register_type<GwlConcreteProcessor<pt::Pan>>();
        out.template register_type<GwlConcreteProcessor<pt::InStep>>();
        out.template register_type<GwlConcreteProcessor<pt::OutStep>>();
        out.template register_type<GwlConcreteProcessor<pt::InSwitch>>();
        out.template register_type<GwlConcreteProcessor<pt::OutSwitch>>();
        out.template register_type<GwlConcreteProcessor<pt::ADSR>>();
        out.template register_type<GwlConcreteProcessor<pt::PeakTracker>>();
        out.template register_type<GwlConcreteProcessor<pt::MIDIReceiver>>();
        out.template register_type<GwlConcreteProcessor<pt::RemoteChReceiver>>();
        out.template register_type<GwlConcreteProcessor<pt::DCTester>>();
    });
    EXPECT_EQ(byFactory, byTable);
    // Eleven classes would number the sentinel otherwise.
    EXPECT_NE(byFactory,
              sentinelAfter([](auto& out) { out.template register_type<GwlConcreteProcessor<pt::Plugin>>(); }));
}

TEST(ViewFactory, ASecondRunOfTheRegistrationsChangesNothing) {
    ViewFactory& factory = registeredFactory();
    std::vector<std::string> before, after;
    factory.getKeys(before);
    const std::size_t registrars = factory.registrarCount();
    // All keys are already taken by registeredFactory(), so both calls report false.
    EXPECT_FALSE(gwl::gui::registerPluginViews());
    EXPECT_FALSE(gwl::gui::registerViewChain());
    gwl::gui::registerViewFactoryTypes();
    factory.getKeys(after);
    // Compared unsorted, so a repeat must keep the order of the keys as well as their set.
    EXPECT_EQ(after, before);
    EXPECT_EQ(factory.registrarCount(), registrars);
}

}  // namespace
