// ctest-label: subsystem-4
// The view-model map: its pairs and their closed form, what it keeps, its record in the saved
// state, and the places of the view classes that come before it, which give the map the class
// number a build with the circuit's views gives it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include "processing/ModelArchiveTypes.h"
#include "processing/ModelObject.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/ViewModelMap.h"
#include "processing/ViewObject.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostFakes.h"
#include "tarsel/com/Exception.h"

namespace viewmodelmaptest {

// Stands in for one view class of a build with views.
template <int Place>
struct PlaceTaker {
    // Nothing is written for a place; registering the type is enough to use up a class number.
    // Each Place makes a distinct type, since registering one type twice would not take a second
    // number.
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

// Registered after the view classes: its number shows how many came before it.
struct MapSentinel {
    int value = 5;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & value;
    }
};

// The fold over the comma operator registers the places from left to right, one class number each.
template <class Archive, int... Places>
void takePlaces(Archive& ar, std::integer_sequence<int, Places...>) {
    (ar.template register_type<PlaceTaker<Places>>(), ...);
}

// A view object of the map's tests.
class MapView : public gwl::gui::ViewObject {
public:
    // Boost builds the object with this constructor when it loads one through a pointer, and
    // serialize then fills in the name.
    MapView() = default;
    explicit MapView(std::string name) : name(std::move(name)) {}
    std::string getName() override { return name; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Going through base_object also tells Boost how MapView and ViewObject are related, which
        // it needs to save and load a MapView through a pointer to ViewObject.
        ar & boost::serialization::base_object<gwl::gui::ViewObject>(*this);
        ar & name;
    }
    std::string name;
};

}  // namespace viewmodelmaptest

namespace {

using namespace gwl::processing;
using viewmodelmaptest::MapSentinel;

// Makes a new connection between two new adapters with exactly one operator. The record test reads
// back this count and this operator name.
std::shared_ptr<ParameterConnection> mapConnection() {
    auto source = ParameterAdapter::create(::processing::parameter::Parameter::create(0));
    auto target = ParameterAdapter::create(::processing::parameter::Parameter::create(0));
    auto connection = ParameterConnection::create(source, target);
    connection->addOperator("Offset Operator");
    return connection;
}

TEST(ViewModelMap, KeepsEachModelObjectOnceAndClosesWhenItHoldsAny) {
    ViewModelMap map;
    EXPECT_FALSE(map.isClosed());
    auto connection = mapConnection();
    // Only the first of these calls adds anything: the same object again and a null pointer both
    // leave the list at one entry.
    map.keep(connection);
    map.keep(connection);
    map.keep(nullptr);
    EXPECT_EQ(map.getModelList().size(), 1u);
    EXPECT_TRUE(map.isClosed());

    // The clone has a list of its own, but its entries point to the same model objects, which is
    // why the two lists compare equal.
    auto copy = std::dynamic_pointer_cast<ViewModelMap>(map.cloneMap());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getModelList(), map.getModelList());
    EXPECT_TRUE(copy->isClosed());
    // The result tells whether the object was in the list, so the second release of the same
    // connection gives false.
    EXPECT_TRUE(copy->release(connection));
    EXPECT_FALSE(copy->release(connection));
    EXPECT_EQ(map.getModelList().size(), 1u);  // the copy's list is its own
}

TEST(ViewModelMap, ItsRecordBringsBackTheKeptConnectionsWithTheirOperators) {
    auto map = std::make_shared<ViewModelMap>();
    auto kept = mapConnection();
    map->keep(kept);
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        // Class numbers follow the order of registration, so the reader below has to make the same
        // three calls in the same order and with the same version. A different order would match
        // the numbers in the text to other classes.
        registerModelTypes(out, 2);
        registerViewTypes(out, 2);
        registerViewModelMap(out);
        // Written through the interface pointer, and therefore read into one as well; the
        // registered class number tells the reader to build a ViewModelMap.
        const std::shared_ptr<IViewModelMap> written = map;
        out << written;
    }
    std::istringstream in(text.str());
    boost::archive::text_iarchive archive(in);
    registerModelTypes(archive, 2);
    registerViewTypes(archive, 2);
    registerViewModelMap(archive);
    std::shared_ptr<IViewModelMap> read;
    archive >> read;
    auto back = std::dynamic_pointer_cast<ViewModelMap>(read);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isClosed());
    ASSERT_EQ(back->getModelList().size(), 1u);
    auto connection = std::dynamic_pointer_cast<ParameterConnection>(back->getModelList().front());
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->getNumOperators(), 1u);
    EXPECT_EQ(connection->getOperatorName(0), "Offset Operator");
    // The loaded connection works: its source drives its destination through the offset.
    auto source = std::dynamic_pointer_cast<ParameterAdapter>(connection->getSource());
    auto destination = std::dynamic_pointer_cast<ParameterAdapter>(connection->getDestination());
    auto keptSource = std::dynamic_pointer_cast<ParameterAdapter>(kept->getSource());
    auto keptDestination = std::dynamic_pointer_cast<ParameterAdapter>(kept->getDestination());
    // The record was written before this change, so the loaded connection does not have the 0.8
    // and gets it separately below. In both connections the offset is set before the source moves
    // to 0.25, so that last change runs through it.
    std::dynamic_pointer_cast<::processing::parameter::OffsetConnection>(kept->getOperators()[0])
        ->getParameter(0)
        ->setValue(0.8f);
    keptSource->getParameter()->setValue(0.25f);
    // A different value first, so that setting 0.25 later is a real change of the loaded source.
    source->getParameter()->setValue(0.5f);
    std::dynamic_pointer_cast<::processing::parameter::OffsetConnection>(connection->getOperators()[0])
        ->getParameter(0)
        ->setValue(0.8f);
    source->getParameter()->setValue(0.25f);
    // The kept connection serves as the reference: with the same offset and the same source value,
    // both destinations must agree. The check against 0.5 fails if the destination merely holds
    // the source's earlier value.
    EXPECT_EQ(destination->getParameter()->getValue(), keptDestination->getParameter()->getValue());
    EXPECT_NE(destination->getParameter()->getValue(), 0.5f);
}

TEST(ViewModelMap, TheViewPlacesGiveTheNextClassTheNumberOfABuildWithViews) {
    struct Case {
        int version;
        int places;
    };
    // Returns the text of an archive in which registerFirst ran before the sentinel was
    // registered. The sentinel's class number is in that text, so two texts are equal only if the
    // same number of classes came first. The text is taken while the archive is still alive, the
    // same way for every text compared here.
    auto sentinelAfter = [](auto registerFirst) {
        std::ostringstream text;
        boost::archive::text_oarchive out(text);
        registerFirst(out);
        out.register_type<MapSentinel>();
        out << std::make_shared<MapSentinel>();
        return text.str();
    };
    // Version 2 writes 27 places: the fixed view classes with the packet view, then the view
    // factory's.
    EXPECT_EQ(sentinelAfter([](auto& out) { registerViewTypes(out, 2); }), sentinelAfter([](auto& out) {
                  viewmodelmaptest::takePlaces(out, std::make_integer_sequence<int, 27>());
              }));
    // Readers take as many places as their version's writers did: versions 1 and 0 one fewer,
    // the packet view came with version 2.
    const std::string withTwentySeven =
        sentinelAfter([](auto& out) { viewmodelmaptest::takePlaces(out, std::make_integer_sequence<int, 27>()); });
    const std::string withTwentySix =
        sentinelAfter([](auto& out) { viewmodelmaptest::takePlaces(out, std::make_integer_sequence<int, 26>()); });
    // Shows that a single place more or less is visible in the text; without this the equality
    // above would prove little.
    EXPECT_NE(withTwentySeven, withTwentySix);
    // Each reader gets a text with the number of places its version expects. If registerViewTypes
    // took one too many or too few, the sentinel's number in the text would not match the one the
    // reader gave it.
    for (const Case& c : {Case{2, 27}, Case{1, 26}, Case{0, 26}}) {
        SCOPED_TRACE(c.version);
        std::istringstream in(c.places == 27 ? withTwentySeven : withTwentySix);
        boost::archive::text_iarchive archive(in);
        registerViewTypes(archive, c.version);
        archive.register_type<MapSentinel>();
        std::shared_ptr<MapSentinel> read;
        archive >> read;
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value, 5);
    }
}

TEST(ViewModelMap, WritingTheViewPlacesWithAnotherVersionThrows) {
    // Reading accepts versions 0 and 1, as the test above shows, but writing is possible only as
    // version 2. The older versions and the next higher one must all be refused with the same
    // message.
    for (int version : {0, 1, 3}) {
        std::ostringstream text;
        boost::archive::text_oarchive out(text);
        try {
            registerViewTypes(out, version);
            ADD_FAILURE() << version;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "registering an invalid archive version");
        }
    }
}

}  // namespace

namespace {

using gwl::processing::ViewModelMap;
using viewmodelmaptest::MapView;
using MapViewPtr = std::shared_ptr<gwl::gui::ViewObject>;
using MapModelPtr = std::shared_ptr<gwl::processing::ModelObject>;

// Every call makes a separate object. The pairs are compared by pointer, so two models with equal
// values still count as different.
MapModelPtr mapModel() { return ParameterAdapter::create(::processing::parameter::Parameter::create(0)); }
MapViewPtr mapView(const std::string& name) { return std::make_shared<MapView>(name); }

/// The closed form of the map: the list of views that `lock` wrote.
std::string lockInto(ViewModelMap& map) {
    // Locks the map as a side effect, and the caller may ignore the text when only the closed
    // state matters. MapView is registered before the lock because the views are written through
    // base pointers; unlockFrom registers it at the same point.
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out.register_type<MapView>();
        map.lock(out);
    }
    return text.str();
}

// An exception from unlock passes through to the caller, where failureOf turns it into a message
// and a line.
void unlockFrom(ViewModelMap& map, const std::string& text) {
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    archive.register_type<MapView>();
    map.unlock(archive);
}

/// The message and line of what `action` threw, "" and "" when it threw nothing.
std::pair<std::string, std::string> failureOf(const std::function<void()>& action) {
    // Only the library's own exception type is caught. Anything else leaves the function and fails
    // the test instead of passing for "nothing thrown".
    try {
        action();
    } catch (const tarsel::com::Exception& e) {
        EXPECT_EQ(e.file, "gui/ViewModelMap");
        return {e.message, e.line};
    }
    return {"", ""};
}

// Two pairs (a, m1) and (b, m2) in an open map.
struct PairedMap {
    // The struct holds the views and models itself, so they outlive a lock or a removal and can
    // still be used as keys for the checks afterwards.
    ViewModelMap map;
    MapViewPtr a = mapView("a"), b = mapView("b");
    MapModelPtr m1 = mapModel(), m2 = mapModel();
    PairedMap() {
        EXPECT_TRUE(map.registerPair(a, m1));
        EXPECT_TRUE(map.registerPair(b, m2));
    }
};

TEST(ViewModelMapPairs, TheCasesOfTheMap) {
    // Compared letter for letter with the thrown message, so the two have to change together.
    const std::string closedText = "tried to acces ViewModelMap in closed state.";
    struct Case {
        const char* what;
        std::function<void(PairedMap&)> action;
        std::string message, line;  // what the action throws ("" for nothing)
        // For a closed map this counts the models it keeps, so a locked PairedMap still has size
        // 2.
        std::size_t sizeAfter;
        bool closedAfter;
    };
    const std::vector<Case> cases = {
        {"unknown view and model give nothing",
         [](PairedMap& p) {
             EXPECT_FALSE(p.map.getModelObject(mapView("x")));
             EXPECT_FALSE(p.map.getViewObject(mapModel()));
             EXPECT_EQ(p.map.getModelObject(p.a), p.m1);
             EXPECT_EQ(p.map.getViewObject(p.m2), p.b);
         },
         "", "", 2, false},
        {"a paired view is refused with any model",
         [](PairedMap& p) {
             // A view belongs to one model and a model to one view. A second pairing of either
             // side is answered with false, not with an exception, and the first pair stays.
             EXPECT_FALSE(p.map.registerPair(p.a, mapModel()));
             EXPECT_EQ(p.map.getModelObject(p.a), p.m1);
         },
         "", "", 2, false},
        {"a paired model is refused with any view",
         [](PairedMap& p) {
             EXPECT_FALSE(p.map.registerPair(mapView("c"), p.m1));
             EXPECT_EQ(p.map.getViewObject(p.m1), p.a);
         },
         "", "", 2, false},
        {"unregistering with another model leaves the pair",
         [](PairedMap& p) {
             // Both halves have to match: a is paired with m1, so naming m2 removes neither pair.
             p.map.unregisterPair(p.a, p.m2);
             EXPECT_EQ(p.map.getModelObject(p.a), p.m1);
         },
         "", "", 2, false},
        {"unregistering with its model removes it", [](PairedMap& p) { p.map.unregisterPair(p.a, p.m1); }, "", "", 1,
         false},
        {"an empty view on an open map", [](PairedMap& p) { p.map.registerPair(nullptr, mapModel()); },
         "tried to register NULL in ViewModelMap.", "108", 2, false},
        {"an empty model on an open map", [](PairedMap& p) { p.map.registerPair(mapView("c"), nullptr); },
         "tried to register NULL in ViewModelMap.", "108", 2, false},
        {"closed: getModelObject",
         [](PairedMap& p) {
             lockInto(p.map);
             p.map.getModelObject(p.a);
         },
         closedText, "70", 2, true},
        {"closed: getViewObject",
         [](PairedMap& p) {
             lockInto(p.map);
             p.map.getViewObject(p.m1);
         },
         closedText, "70", 2, true},
        {"closed: registerPair, an empty pointer reports the closed state",
         [](PairedMap& p) {
             lockInto(p.map);
             // The state is checked before the arguments: line "70" is expected here, while the
             // same empty pointer on an open map gives "108".
             p.map.registerPair(nullptr, nullptr);
         },
         closedText, "70", 2, true},
        {"closed: unregisterPair",
         [](PairedMap& p) {
             lockInto(p.map);
             p.map.unregisterPair(p.a, p.m1);
         },
         closedText, "70", 2, true},
        {"unlock of an open map changes nothing",
         [](PairedMap& p) {
             ViewModelMap other;
             // The text itself is valid, an empty list of views; the call fails because p.map was
             // never locked, and its two pairs stay.
             unlockFrom(p.map, lockInto(other));
         },
         "map not locked.", "174", 2, false},
        {"lock then unlock restores the pairs",
         [](PairedMap& p) {
             // The argument is evaluated first, so the map is already locked when unlockFrom
             // starts.
             unlockFrom(p.map, lockInto(p.map));
             // The views are new objects loaded from the text, so they are recognised by name and
             // not by comparing with p.a. The models never left the map and are still found by
             // their old pointers.
             EXPECT_EQ(p.map.getViewObject(p.m1)->getName(), "a");
             EXPECT_EQ(p.map.getViewObject(p.m2)->getName(), "b");
             EXPECT_EQ(p.map.getModelObject(p.map.getViewObject(p.m1)), p.m1);
         },
         "", "", 2, false},
        {"lock twice: the second list is empty, the kept models stay",
         [](PairedMap& p) {
             // The first list is dropped here. The second lock has no views left to write, so the
             // unlock finds 0 views for 2 models, throws and leaves the map closed with both
             // models.
             lockInto(p.map);
             unlockFrom(p.map, lockInto(p.map));
         },
         "map unlock failed.", "182", 2, true},
        {"unlock from fewer views than models",
         [](PairedMap& p) {
             lockInto(p.map);
             ViewModelMap one;
             // One view is written for the two models p.map keeps, so the counts differ and no
             // pair may be restored.
             one.registerPair(mapView("only"), mapModel());
             unlockFrom(p.map, lockInto(one));
         },
         "map unlock failed.", "182", 2, true},
        {"unlock from one view written twice keeps both models",
         [](PairedMap& p) {
             lockInto(p.map);
             // A damaged text can name one view in two places; pairing it once would drop a model.
             std::ostringstream text;
             {
                 boost::archive::text_oarchive out(text);
                 out.register_type<MapView>();
                 // The archive tracks objects, so the second entry is loaded as the same pointer
                 // as the first. The list then has 2 entries for 2 models, and a comparison of the
                 // counts alone would accept it.
                 const std::list<MapViewPtr> twice{p.a, p.a};
                 out << twice;
             }
             unlockFrom(p.map, text.str());
         },
         "map unlock failed.", "182", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new map with two pairs, so a case that leaves its map closed
        // does not affect the next one.
        PairedMap p;
        const auto [message, line] = failureOf([&] { c.action(p); });
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(line, c.line);
        // Checked after failures too: an action that throws must leave the size and the state its
        // case names.
        EXPECT_EQ(p.map.size(), c.sizeAfter);
        EXPECT_EQ(p.map.isClosed(), c.closedAfter);
        std::vector<MapModelPtr> models;
        // The models can be listed in both states, and their number has to agree with size() in
        // each.
        p.map.getModelObjects(models);
        EXPECT_EQ(models.size(), c.sizeAfter);
    }
}

TEST(ViewModelMapPairs, AnEmptyMapLocksAndUnlocksEmpty) {
    ViewModelMap map;
    // No views are written and no models are kept, so the counts agree and the unlock passes
    // without an exception.
    unlockFrom(map, lockInto(map));
    EXPECT_FALSE(map.isClosed());
    EXPECT_EQ(map.size(), 0u);
}

TEST(ViewModelMapPairs, PrintShowsTheClosedStateOrEveryPair) {
    ViewModelMap map;
    EXPECT_EQ(map.print(), "size=0");
    const MapViewPtr view = mapView("Volume");
    const MapModelPtr model = mapModel();
    map.registerPair(view, model);
    // Addresses differ from run to run, so they are matched as a pattern. The model is shown by
    // its type name, which only has to contain ParameterAdapter. regex_match covers the whole
    // text, so nothing may follow the last pair.
    EXPECT_TRUE(std::regex_match(
        map.print(), std::regex("size=1\nVolume\\(0x[0-9a-f]+\\) <<==>> .*ParameterAdapter.*\\(0x[0-9a-f]+\\)")))
        << map.print();
    lockInto(map);
    EXPECT_EQ(map.print(), "locked\n");
}

TEST(ViewModelMapPairs, AClosedCloneLeavesTheMapOpen) {
    PairedMap p;
    // The copy has pairs of its own that point to the same views and models. Locking it therefore
    // empties and closes only the copy, and the original still finds b for m2.
    auto copy = p.map.clone();
    EXPECT_FALSE(copy->isClosed());
    EXPECT_EQ(copy->getModelObject(p.a), p.m1);
    lockInto(*copy);
    EXPECT_TRUE(copy->isClosed());
    EXPECT_EQ(copy->size(), 2u);
    EXPECT_FALSE(p.map.isClosed());
    EXPECT_EQ(p.map.size(), 2u);
    EXPECT_EQ(p.map.getViewObject(p.m2), p.b);
}

TEST(ViewModelMapPairs, ItsRecordKeepsThePairsOfAnOpenMap) {
    auto map = std::make_shared<ViewModelMap>();
    map->registerPair(mapView("kept"), mapConnection());
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        registerModelTypes(out, 2);
        // MapView has to be registered between the same two calls when writing and when reading,
        // because its class number depends on that position.
        out.register_type<MapView>();
        registerViewModelMap(out);
        const std::shared_ptr<IViewModelMap> written = map;
        out << written;
    }
    std::istringstream in(text.str());
    boost::archive::text_iarchive archive(in);
    registerModelTypes(archive, 2);
    archive.register_type<MapView>();
    registerViewModelMap(archive);
    std::shared_ptr<IViewModelMap> read;
    archive >> read;
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isClosed());
    std::vector<MapModelPtr> models;
    std::dynamic_pointer_cast<ViewModelMap>(read)->getModelObjects(models);
    ASSERT_EQ(models.size(), 1u);
    // The loaded model is itself the key: looking it up shows that the pair came back joined, not
    // just its two halves.
    EXPECT_EQ(read->getViewObject(models[0])->getName(), "kept");
}

// The host's chunk thread clones and counts the map while the GUI thread or a script changes it.
TEST(ViewModelMapPairs, CloneAndSizeWhileAnotherThreadRegisters) {
    ViewModelMap map;
    constexpr int pairsToAdd = 2000;
    std::vector<MapViewPtr> views;
    std::vector<MapModelPtr> models;
    // All objects are made before the thread starts, so the thread does nothing but register and
    // the two sides overlap as much as possible.
    for (int i = 0; i < pairsToAdd; ++i) {
        views.push_back(mapView("v" + std::to_string(i)));
        models.push_back(mapModel());
    }
    std::atomic<bool> done{false};
    std::atomic<std::size_t> lastCloneSize{0};
    // At i = 1000 this thread has added 1000 pairs and waits until a clone with at least that many
    // has been reported. The loop below goes on cloning until done is set, so the wait comes to an
    // end.
    std::thread registering([&] {
        for (int i = 0; i < pairsToAdd; ++i) {
            // Halfway a clone of the half is waited for: on a busy machine the registrations could
            // otherwise all be over before the first clone, and nothing would meet.
            if (i == pairsToAdd / 2)
                while (lastCloneSize.load() < static_cast<std::size_t>(i)) std::this_thread::yield();
            map.registerPair(views[i], models[i]);
        }
        done = true;
    });
    std::size_t lastSize = 0;
    int clones = 0;
    bool partialClone = false;  // a clone taken while registrations were still to come
    while (!done.load()) {
        // Pairs are only added, so the size may never go down, and a clone taken after this
        // reading must hold at least as many. The checks in this loop are EXPECTs on purpose: an
        // ASSERT would return while the thread is still joinable, and destroying it then ends the
        // program.
        const std::size_t now = map.size();
        EXPECT_GE(now, lastSize);
        lastSize = now;
        auto copy = map.clone();
        EXPECT_GE(copy->size(), lastSize);
        if (copy->size() > 0 && copy->size() < static_cast<std::size_t>(pairsToAdd)) partialClone = true;
        // Stored after partialClone is updated: the clone that releases the waiting thread holds
        // 1000 of 2000 pairs and has already been counted as partial.
        lastCloneSize = copy->size();
        ++clones;
    }
    // The final counts are taken after the join, when no registration can still be running.
    registering.join();
    EXPECT_EQ(map.size(), static_cast<std::size_t>(pairsToAdd));
    EXPECT_EQ(map.clone()->size(), static_cast<std::size_t>(pairsToAdd));
    EXPECT_GT(clones, 0);
    EXPECT_TRUE(partialClone);
}

}  // namespace
