// ctest-label: subsystem-4
// The model side of the view-model map: what it keeps, its record in the saved state, and the
// places of the view classes that come before it, which give the map the class number a build
// with the circuit's views gives it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/ModelArchiveTypes.h"
#include "processing/ModelObject.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/ViewModelMap.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/Parameter.h"
#include "processing/testing/HostFakes.h"

namespace viewmodelmaptest {

// Stands in for one view class of a build with views.
template <int Place>
struct PlaceTaker {
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

// Registered after the view classes: its number shows how many came before it.
struct MapSentinel {
    int value = 5;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& value;
    }
};

template <class Archive, int... Places>
void takePlaces(Archive& ar, std::integer_sequence<int, Places...>) {
    (ar.template register_type<PlaceTaker<Places>>(), ...);
}

}  // namespace viewmodelmaptest

namespace {

using namespace gwl::processing;
using viewmodelmaptest::MapSentinel;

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
    map.keep(connection);
    map.keep(connection);
    map.keep(nullptr);
    EXPECT_EQ(map.getModelList().size(), 1u);
    EXPECT_TRUE(map.isClosed());

    auto copy = std::dynamic_pointer_cast<ViewModelMap>(map.cloneMap());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getModelList(), map.getModelList());
    EXPECT_TRUE(copy->isClosed());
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
        registerModelTypes(out, 2);
        registerViewTypes(out, 2);
        registerViewModelMap(out);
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
    std::dynamic_pointer_cast<::processing::parameter::OffsetConnection>(kept->getOperators()[0])
        ->getParameter(0)
        ->setValue(0.8f);
    keptSource->getParameter()->setValue(0.25f);
    source->getParameter()->setValue(0.5f);
    std::dynamic_pointer_cast<::processing::parameter::OffsetConnection>(connection->getOperators()[0])
        ->getParameter(0)
        ->setValue(0.8f);
    source->getParameter()->setValue(0.25f);
    EXPECT_EQ(destination->getParameter()->getValue(), keptDestination->getParameter()->getValue());
    EXPECT_NE(destination->getParameter()->getValue(), 0.5f);
}

TEST(ViewModelMap, TheViewPlacesGiveTheNextClassTheNumberOfABuildWithViews) {
    struct Case {
        int version;
        int places;
    };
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
    EXPECT_NE(withTwentySeven, withTwentySix);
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
