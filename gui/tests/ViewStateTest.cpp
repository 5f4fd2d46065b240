// ctest-label: subsystem-6
// The saved view state: one object of every view class written and read back whole, the order in
// which the classes are numbered (pinned by stored archives, one per version), the map's closed
// form of the views, and the view classes inside the plug-in's chunk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "gui/ViewArchiveTypes.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/EveryViewKit.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "processing/ModelArchiveTypes.h"
#include "processing/ViewModelMap.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/testing/TestFiles.h"
#include "gui/testing/ClassOf.h"

namespace viewstatetest {

// Registered after the view classes: its number shows how many came before it.
struct ViewSentinel {
    int value = 3;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & value;
    }
};

}  // namespace viewstatetest

namespace {

namespace gc = gwl::gui::components;
namespace ct = gwl::gui::components::connectionTypes;
namespace pt = gwl::gui::components::processorTypes;
using gwl::gui::ViewObject;
using gwl::gui::testkit::classOf;
using gwl::gui::testkit::EveryView;
using ViewObjects = std::vector<std::shared_ptr<ViewObject>>;

/// An archive's text after the registrations and one object of a class registered after them.
template <class Registrations>
std::string viewSentinelAfter(Registrations registrations) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    registrations(out);
    out.register_type<viewstatetest::ViewSentinel>();
    out << std::make_shared<viewstatetest::ViewSentinel>();
    return text.str();
}

/// Reads the sentinel after the registrations; false when it does not come back.
template <class Registrations>
bool readsSentinel(const std::string& text, Registrations registrations) {
    try {
        std::istringstream in(text);
        boost::archive::text_iarchive archive(in);
        registrations(archive);
        archive.register_type<viewstatetest::ViewSentinel>();
        std::shared_ptr<viewstatetest::ViewSentinel> read;
        archive >> read;
        return read && read->value == 3;
    } catch (const std::exception&) {
        return false;
    }
}

TEST(ViewState, EveryClassComesBackWithItsNameTypeIdAndLinks) {
    const EveryView written = gwl::gui::testkit::makeEveryView();
    const EveryView read = gwl::gui::testkit::readEveryView(gwl::gui::testkit::writeEveryView(written));
    ASSERT_EQ(read.components.size(), written.components.size());
    for (std::size_t i = 0; i < read.components.size(); ++i) {
        const auto& w = *written.components[i];
        ASSERT_TRUE(read.components[i]) << i;
        const auto& r = *read.components[i];
        SCOPED_TRACE(w.getName());
        EXPECT_EQ(typeid(r), typeid(w));
        EXPECT_EQ(read.components[i]->getName(), written.components[i]->getName());
        EXPECT_EQ(r.getTypeId(), w.getTypeId());
        EXPECT_EQ(r.getUpperFlagText(), read.components[i]->getName()) << "the name is the upper flag text";
        EXPECT_EQ(r.getBounds(), w.getBounds());
        EXPECT_EQ(r.isVisible(), w.isVisible());
        EXPECT_EQ(read.components[i]->getComponentPtr(), read.components[i]);
    }
    EXPECT_EQ(read.components[13]->getName(), "Reverb of the hall");
    EXPECT_EQ(read.components[14]->getTooltipText(), "changes volume");
    ASSERT_TRUE(read.selection && read.hover);
    EXPECT_EQ(classOf(read.selection), typeid(gc::GwlSelection));
    EXPECT_EQ(classOf(read.hover), typeid(gc::GwlHover));

    // Shared ends: each connection's ends are the components of the list (or a node's own pins).
    auto at = [&](std::size_t i) { return read.components[i]; };
    auto connection = [&](std::size_t i) { return std::dynamic_pointer_cast<gc::GwlConnection>(at(i)); };
    auto volume = std::dynamic_pointer_cast<gc::GwlProcessorNode>(at(14));
    ASSERT_TRUE(volume);
    EXPECT_EQ(connection(0)->getSource(), at(7));
    EXPECT_EQ(connection(0)->getTarget(), at(6));
    EXPECT_EQ(connection(1)->getSource(), volume->getInputs()[0]);
    EXPECT_EQ(connection(1)->getTarget(), volume);
    EXPECT_EQ(connection(2)->getTarget(), volume->getOutputs()[1]);
    EXPECT_EQ(connection(3)->getSource(), at(15));
    EXPECT_EQ(connection(3)->getTarget(), at(10));
    EXPECT_EQ(connection(4)->getTarget(), at(25));
    EXPECT_EQ(connection(5)->getTarget(), volume);
    // The flag follows the very view it labels.
    auto flag = std::dynamic_pointer_cast<gc::GwlFlag>(at(11));
    EXPECT_EQ(flag->getTarget(), volume);
    EXPECT_TRUE(flag->isFollowingTarget());
    volume->setVisible(false);
    EXPECT_FALSE(flag->isVisible());
    // The packet holds the two views it packed, hidden, at their distances.
    auto packet = std::dynamic_pointer_cast<gc::GwlPacket>(at(12));
    ASSERT_EQ(packet->getItemCount(), 2u);
    EXPECT_EQ(packet->getItems().front().first, at(23));
    EXPECT_EQ(packet->getItems().back().first, at(24));
    EXPECT_EQ(packet->getItems().back().second.x(), 60.0);
    EXPECT_EQ(packet->getItems().back().second.y(), 40.0);
    EXPECT_FALSE(at(24)->isVisible());
    EXPECT_EQ(packet->getName(), "Packet [2 items]");
    // The knob comes back with a knob of its own.
    auto knob = std::dynamic_pointer_cast<gc::GwlParameter>(at(10));
    ASSERT_TRUE(knob && knob->getEncapsulatedCtrl());
    EXPECT_EQ(knob->getRangeModel()->getMaximum(), 1.0);
}

/// The classes of every view written with one registration and read with another, in order.
template <class Write, class Read>
std::vector<const std::type_info*> classesThrough(const EveryView& views, Write write, Read read) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        write(out);
        const ViewObjects list = gwl::gui::testkit::asViewObjects(views);
        out << list;
        out << views.selection;
        out << views.hover;
    }
    std::istringstream in(text.str());
    boost::archive::text_iarchive archive(in);
    read(archive);
    ViewObjects list;
    std::shared_ptr<gc::GwlSelection> selection, hover;
    archive >> list;
    archive >> selection;
    archive >> hover;
    std::vector<const std::type_info*> classes;
    for (const auto& view : list) classes.push_back(&classOf(view));
    classes.push_back(&classOf(selection));
    classes.push_back(&classOf(hover));
    return classes;
}

// The classes are numbered in the order of their registration: the editor's registration and the
// plug-in state's, once or twice, number them alike, each way round (the stored archives below pin
// that order as projects in the field hold it).
TEST(ViewState, EveryRegistrationNumbersTheClassesAlike) {
    const EveryView views = gwl::gui::testkit::makeEveryView();
    std::vector<const std::type_info*> expected;
    for (const auto& view : views.components) expected.push_back(&classOf(view));
    expected.push_back(&typeid(gc::GwlSelection));
    expected.push_back(&typeid(gc::GwlHover));
    auto current = [](auto& ar) { gwl::gui::registerViewTypes(ar, 2); };
    // The state archive registers the same classes after its graph.
    auto state = [](auto& ar) { gwl::processing::registerViewTypes(ar, 2); };
    auto twice = [](auto& ar) {
        gwl::gui::registerViewTypes(ar, 2);
        gwl::gui::registerViewTypes(ar, 2);
    };
    EXPECT_EQ(classesThrough(views, current, state), expected);
    EXPECT_EQ(classesThrough(views, state, current), expected);
    EXPECT_EQ(classesThrough(views, twice, current), expected);
    EXPECT_EQ(classesThrough(views, current, twice), expected);

    // As many classes each way: the next class gets the same number, and reads back.
    const std::string all = viewSentinelAfter(current);
    EXPECT_EQ(all, viewSentinelAfter(state));
    EXPECT_EQ(all, viewSentinelAfter(twice));
    EXPECT_TRUE(readsSentinel(all, [](auto& in) { gwl::gui::registerViewTypes(in, 2); }));
    EXPECT_TRUE(readsSentinel(all, [](auto& in) { gwl::processing::registerViewTypes(in, 2); }));
    // Versions 1 and 0 know one class fewer (no packet): the class after theirs has another number.
    EXPECT_FALSE(readsSentinel(all, [](auto& in) { gwl::gui::registerViewTypes(in, 1); }));
    EXPECT_FALSE(readsSentinel(all, [](auto& in) { gwl::gui::registerViewTypes(in, 0); }));
}

TEST(ViewState, WritingWithAnotherVersionThrows) {
    for (int version : {0, 1, 3}) {
        std::ostringstream text;
        boost::archive::text_oarchive out(text);
        try {
            gwl::gui::registerViewTypes(out, version);
            ADD_FAILURE() << version;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "registering an invalid archive version");
        }
    }
}

// Projects in the field hold these class numbers: one object of every class, written with the
// current order, must come out as the archive stored beside this test. Written anew only on
// purpose (a change of the saved form breaks every saved project):
//     GRIDWELL_WRITE_STORED_ARCHIVES=1 ./test_gui_tests_subsystem6 --gtest_filter='*StoredOne'
TEST(ViewState, TheClassNumbersOfTheViewStateAreTheStoredOne) {
    const std::string written = gwl::gui::testkit::writeEveryView(gwl::gui::testkit::makeEveryView());
    const std::string path = std::string(GRIDWELL_SOURCE_DIR) + "/gui/tests/data/saved-view-class-order.txt";
    if (std::getenv("GRIDWELL_WRITE_STORED_ARCHIVES")) std::ofstream(path, std::ios::binary) << written;
    ASSERT_TRUE(std::ifstream(path)) << path;
    const std::string stored = tarsel::com::testing::fileText(path);
    EXPECT_EQ(written, stored);
    const EveryView read = gwl::gui::testkit::readEveryView(stored);
    ASSERT_EQ(read.components.size(), 26u);
    EXPECT_EQ(classOf(read.components[0]), typeid(gc::GwlConcreteConnection<ct::IO>));
    EXPECT_EQ(classOf(read.components[12]), typeid(gc::GwlPacket));
    EXPECT_EQ(classOf(read.components[13]), typeid(gc::GwlConcreteProcessor<pt::Plugin>));
    EXPECT_EQ(classOf(read.components[24]), typeid(gc::GwlConcreteProcessor<pt::DCTester>));
}

/// Writes the views with registerViewTypes of version 2, reads them with that of `version`.
ViewObjects throughVersion(const ViewObjects& views, int version) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        gwl::gui::registerViewTypes(out, 2);
        out << views;
    }
    std::istringstream in(text.str());
    boost::archive::text_iarchive archive(in);
    gwl::gui::registerViewTypes(archive, version);
    ViewObjects read;
    archive >> read;
    return read;
}

// Projects saved by the first generation (version 0) and by version 1 hold every class but the
// packet, numbered in their own orders: the archives stored beside this test are such projects
// (one object of every class) and read back with their versions' registrations, links and all.
TEST(ViewState, OlderVersionsReadWithTheirOwnLists) {
    const EveryView every = gwl::gui::testkit::makeEveryView();
    ViewObjects views = gwl::gui::testkit::asViewObjects(every);
    views.erase(views.begin() + 12);
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        const std::string path = std::string(GRIDWELL_SOURCE_DIR) + "/gui/tests/data/saved-view-class-order-v" +
                                 std::to_string(version) + ".txt";
        ASSERT_TRUE(std::ifstream(path)) << path;
        std::istringstream in(tarsel::com::testing::fileText(path));
        boost::archive::text_iarchive archive(in);
        gwl::gui::registerViewTypes(archive, version);
        ViewObjects read;
        archive >> read;
        ASSERT_EQ(read.size(), views.size());
        for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(classOf(read[i]), classOf(views[i])) << i;
        EXPECT_EQ(std::dynamic_pointer_cast<gc::GwlFlag>(read[11])->getTarget(), read[13]);
        // Read with the other old version's list, the same text names other classes.
        std::istringstream again(tarsel::com::testing::fileText(path));
        ViewObjects misread;
        try {
            boost::archive::text_iarchive other(again);
            gwl::gui::registerViewTypes(other, 1 - version);
            other >> misread;
        } catch (const std::exception&) {
            // refused: as good as read as something else
        }
        bool same = misread.size() == views.size();
        for (std::size_t i = 0; same && i < views.size(); ++i)
            same = misread[i] && classOf(misread[i]) == classOf(views[i]);
        EXPECT_FALSE(same);
    }
    // A packet needs version 2: read as version 1, its number names another class.
    const ViewObjects withPacket = {gc::GwlPacket::create(), gc::GwlConcreteProcessor<pt::Volume>::create()};
    ViewObjects misread;
    try {
        misread = throughVersion(withPacket, 1);
    } catch (const std::exception&) {
        // refused: as good as read as something else
    }
    for (const auto& view : misread) EXPECT_FALSE(view && classOf(view) == typeid(gc::GwlPacket));
}

/// The map's closed form of the views, as the editor writes and reads it.
std::string lockedViews(gwl::processing::ViewModelMap& map) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        gwl::gui::registerViewTypes(out, 2);
        map.lock(out);
    }
    return text.str();
}

void unlockViews(gwl::processing::ViewModelMap& map, const std::string& text) {
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    gwl::gui::registerViewTypes(archive, 2);
    map.unlock(archive);
}

TEST(ViewState, TheMapPairsEveryViewAgainByPosition) {
    const EveryView views = gwl::gui::testkit::makeEveryView();
    gwl::processing::ViewModelMap map;
    gwl::gui::testkit::pairEveryView(map, views);
    std::vector<std::shared_ptr<gwl::processing::ModelObject>> models;
    map.getModelObjects(models);
    std::vector<const std::type_info*> classes;
    for (const auto& model : models) classes.push_back(&classOf(map.getViewObject(model)));
    const std::string text = lockedViews(map);
    EXPECT_TRUE(map.isClosed());
    unlockViews(map, text);
    ASSERT_EQ(map.size(), views.components.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto view = map.getViewObject(models[i]);
        ASSERT_TRUE(view);
        EXPECT_EQ(classOf(view), *classes[i]);
        EXPECT_EQ(map.getModelObject(view), models[i]);
    }
}

TEST(ViewState, FewerViewsThanModelsAreRefusedAndTheMapStaysClosed) {
    const EveryView views = gwl::gui::testkit::makeEveryView();
    gwl::processing::ViewModelMap map;
    gwl::gui::testkit::pairEveryView(map, views);
    lockedViews(map);
    gwl::processing::ViewModelMap smaller;
    smaller.registerPair(views.components[14], gwl::gui::testkit::pairableModel());
    try {
        unlockViews(map, lockedViews(smaller));
        ADD_FAILURE() << "unlocked";
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_EQ(std::string(e.what()), "map unlock failed.");
    }
    EXPECT_TRUE(map.isClosed());
    EXPECT_EQ(map.size(), views.components.size());
}

TEST(ViewState, TheChunkCarriesTheMapsPairsOfEveryViewClass) {
    gwl::gui::testkit::ShellHost first;
    first.start();
    const EveryView views = gwl::gui::testkit::makeEveryView();
    auto map = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(first.plug().getViewModelMap());
    ASSERT_TRUE(map);
    gwl::gui::testkit::pairEveryView(*map, views);
    const std::vector<char> chunk = first.getChunk();
    ASSERT_GT(chunk.size(), 1u);
    gwl::gui::testkit::ShellHost second;
    second.start();
    ASSERT_EQ(second.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    auto back = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(second.plug().getViewModelMap());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->isClosed());
    ASSERT_EQ(back->size(), views.components.size());
    std::vector<std::shared_ptr<gwl::processing::ModelObject>> models;
    back->getModelObjects(models);
    std::size_t processorViews = 0;
    for (const auto& model : models)
        if (std::dynamic_pointer_cast<gc::GwlProcessorNode>(back->getViewObject(model))) ++processorViews;
    EXPECT_EQ(processorViews, 12u);
}

}  // namespace
