// ctest-label: subsystem-19
// The saved forms of the circuit's components in a view archive: the component base in its three
// versions, pins in their two, a connection that keeps its built name and follows its ends again,
// and a node whose pins its connections share after reading.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"

namespace gwl::gui::components {

/// A component of the base record alone.
class RecordPiece : public GwlComponent {
protected:
    // The constructor and serialize are protected, so both friends are needed: AComponent::create
    // builds pieces through the first, and the archive reaches serialize through the second.
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    RecordPiece() = default;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        // The piece adds no field of its own. Going through base_object instead of a plain cast
        // also tells Boost how the two classes are related, which it needs to save and load a
        // piece through a pointer to a base.
        ar & boost::serialization::base_object<GwlComponent>(*this);
    }
};
GWL_VIEW_OWNED_BY_ARCHIVE(RecordPiece)

/// A processor view of the records' tests.
class RecordNode : public GwlProcessorNode {
protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    RecordNode() = default;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        // As in RecordPiece, only the base record is written, so whatever comes back of the node's
        // pins was stored by GwlProcessorNode.
        ar & boost::serialization::base_object<GwlProcessorNode>(*this);
    }
};
GWL_VIEW_OWNED_BY_ARCHIVE(RecordNode)

}  // namespace gwl::gui::components

namespace {

namespace connectionTypes = gwl::gui::components::connectionTypes;
namespace ioTypes = gwl::gui::components::ioTypes;
using gwl::gui::ViewObject;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConcreteConnection;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConnection;
using gwl::gui::components::GwlIO;
using gwl::gui::components::RecordNode;
using gwl::gui::components::RecordPiece;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using ViewObjects = std::vector<std::shared_ptr<ViewObject>>;

// One template serves the writing and the reading archive, because Boost numbers classes in the
// order of their registration and a text holds only these numbers. Adding or moving a line here
// changes both sides together; a different order on one side would make the reader build the wrong
// class. The objects travel as pointers to ViewObject, so each concrete class must be known before
// the first one is written or read.
template <class Archive>
void registerRecordClasses(Archive& ar) {
    ar.template register_type<RecordPiece>();
    ar.template register_type<RecordNode>();
    ar.template register_type<GwlConcreteIO<ioTypes::Input>>();
    ar.template register_type<GwlConcreteIO<ioTypes::Output>>();
    ar.template register_type<GwlConcreteIO<ioTypes::Entry>>();
    ar.template register_type<GwlConcreteIO<ioTypes::Exit>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::IO>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::ProcessorInput>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::ProcessorOutput>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::ProcessorParameter>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::Parameter>>();
    ar.template register_type<GwlConcreteConnection<connectionTypes::ParameterOP>>();
}

std::string writeRecords(const ViewObjects& objects) {
    std::ostringstream out;
    {
        // The archive lives in an inner block so that it is destroyed, and has finished its
        // output, before the string is taken from the stream.
        boost::archive::text_oarchive ar(out);
        registerRecordClasses(ar);
        ar << objects;
    }
    return out.str();
}

// Registration comes before the first read, as in writeRecords. The objects belong to the returned
// pointers and outlive the archive. Errors of the archive are not caught here; the test of cut
// records relies on receiving them.
ViewObjects readRecords(const std::string& text) {
    std::istringstream in(text);
    boost::archive::text_iarchive ar(in);
    registerRecordClasses(ar);
    ViewObjects objects;
    ar >> objects;
    return objects;
}

// Gives an empty pointer when the object is of another class, so callers either assert the result
// or use it to pick objects out of a mixed list.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<ViewObject>& object) {
    return std::dynamic_pointer_cast<T>(object);
}

// Each field gets a value of its own, so a swapped or lost field shows in the comparison. The
// piece is hidden because a new record without visibility reads back as visible; with true, a lost
// field would go unnoticed. pieceRecordOfVersion cuts these very values out of the text, so a
// change here must be repeated there.
std::shared_ptr<RecordPiece> recordPiece() {
    auto piece = AComponent::create<RecordPiece>();
    piece->setName("NAME");
    piece->setUpperFlagText("UPPER");
    piece->setLowerFlagText("LOWER");
    piece->setTypeId("gwl.gui.TYPEID");
    piece->setBounds(Rectangle(11, 22, 33, 44));
    piece->setVisible(false);
    return piece;
}

TEST(ViewRecordsTest, AComponentReadsBackWithItsNameAsUpperFlagText) {
    const ViewObjects read = readRecords(writeRecords({recordPiece()}));
    ASSERT_EQ(read.size(), 1u);
    auto piece = as<RecordPiece>(read[0]);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->getName(), "NAME");
    EXPECT_EQ(piece->getUpperFlagText(), "NAME") << "the name replaces the stored upper text";
    EXPECT_EQ(piece->getLowerFlagText(), "LOWER");
    EXPECT_EQ(piece->getTypeId(), "gwl.gui.TYPEID");
    EXPECT_EQ(piece->getBounds(), Rectangle(11, 22, 33, 44));
    EXPECT_FALSE(piece->isVisible());
    // A component made by an archive does not pass through AComponent::create, yet it must know
    // its own shared pointer: the child added below is expected to name this same object as its
    // parent.
    EXPECT_EQ(piece->getComponentPtr(), piece) << "it hands out the archive's own pointer";
    auto child = AComponent::create<RecordPiece>();
    piece->add(child);  // a parent like any made by a creation function
    EXPECT_EQ(child->getParentComponent(), piece);
}

/// Replaces the first `from` by `to`; false when the text has none.
bool replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    // A miss leaves the text as it was. Callers check the result, so a changed archive layout
    // fails at the replacement instead of letting a current record pass for an older one.
    const auto at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

/// The archive of one record piece (see recordPiece) as written by an older version of the
/// component record: the version in the record's class header changed and the fields that version
/// did not have cut out. The class header of the component base is the line "0 1 2" after the
/// piece's own; the visibility is the last field after the four coordinates of the bounds.
std::string pieceRecordOfVersion(int version) {
    std::string text = writeRecords({recordPiece()});
    // The version in the header tells the reader which fields to expect, so it must change
    // together with the cuts below; otherwise the reader would take the following text for the
    // missing field.
    EXPECT_TRUE(replaceOnce(text, "\n0 1 2\n", "\n0 1 " + std::to_string(version) + "\n")) << text;
    // The height 44 is written as 4.4e+01 with its full digits, and the 0 behind it is the hidden
    // state. No other coordinate of the piece has the value 44, so the first match is the right
    // place.
    EXPECT_TRUE(replaceOnce(text, "4.40000000000000000e+01 0", "4.40000000000000000e+01")) << text;
    if (version == 0) {
        // A string is stored as its length and its characters: gwl.gui.TYPEID has 14. Both go, or
        // the reader would take the leftover for the next field. Version 1 already had the type id
        // and keeps it.
        EXPECT_TRUE(replaceOnce(text, " 14 gwl.gui.TYPEID", "")) << text;
    }
    return text;
}

TEST(ViewRecordsTest, OlderComponentRecordsLackTheTypeIdAndTheVisibility) {
    struct VersionCase {
        int version;
        std::string typeId;
    };
    // Version 0 lacks both fields and reads an empty type id; version 1 lacks only the visibility.
    // Name, lower text and bounds must survive in both, which also shows that the reader did not
    // lose its place after a skipped field.
    for (const VersionCase& c : {VersionCase{0, ""}, VersionCase{1, "gwl.gui.TYPEID"}}) {
        SCOPED_TRACE(c.version);
        const ViewObjects read = readRecords(pieceRecordOfVersion(c.version));
        ASSERT_EQ(read.size(), 1u);
        auto piece = as<RecordPiece>(read[0]);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->getTypeId(), c.typeId);
        EXPECT_TRUE(piece->isVisible()) << "stored hidden, but the record has no visibility";
        EXPECT_EQ(piece->getName(), "NAME");
        EXPECT_EQ(piece->getLowerFlagText(), "LOWER");
        EXPECT_EQ(piece->getBounds(), Rectangle(11, 22, 33, 44));
    }
}

TEST(ViewRecordsTest, PinsReadTheirStateAndFromVersionOneTheirDisplayText) {
    auto pin = GwlConcreteIO<ioTypes::Output>::create();
    pin->setDisplayText("DISP");
    pin->setState(1, true);
    const std::string current = writeRecords({pin});
    // The pin record's class header is the line "0 1 1" after the kind's; the display text is its
    // last field.
    std::string older = current;
    // Header and field change together here too: version 0 has no display text, so the length 4
    // and the word DISP are removed with it.
    ASSERT_TRUE(replaceOnce(older, "\n0 1 1\n", "\n0 1 0\n")) << older;
    ASSERT_TRUE(replaceOnce(older, " 4 DISP", "")) << older;
    struct PinCase {
        std::string text, display;
    };
    for (const PinCase& c : {PinCase{current, "DISP"}, PinCase{older, ""}}) {
        const ViewObjects read = readRecords(c.text);
        ASSERT_EQ(read.size(), 1u);
        auto back = as<GwlConcreteIO<ioTypes::Output>>(read[0]);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getDisplayText(), c.display);
        EXPECT_TRUE(back->isState(1));
        // State 1 is bit 1 of the word, so setting it alone gives 1 << 1 = 2. Both versions store
        // the state, so the older text must give the same word.
        EXPECT_EQ(back->getStateWord(), 2u);
        EXPECT_EQ(back->getTypeId(), "gwl.gui.io.Output");
        EXPECT_EQ(back->getName(), "GwlOutput");
    }
}

TEST(ViewRecordsTest, EveryKindComesBackAsItsOwnClass) {
    const ViewObjects written = {
        GwlConcreteIO<ioTypes::Input>::create(),
        GwlConcreteIO<ioTypes::Output>::create(),
        GwlConcreteIO<ioTypes::Entry>::create(),
        GwlConcreteIO<ioTypes::Exit>::create(),
        GwlConcreteConnection<connectionTypes::IO>::create(),
        GwlConcreteConnection<connectionTypes::ProcessorInput>::create(),
        GwlConcreteConnection<connectionTypes::ProcessorOutput>::create(),
        GwlConcreteConnection<connectionTypes::ProcessorParameter>::create(),
        GwlConcreteConnection<connectionTypes::Parameter>::create(),
        GwlConcreteConnection<connectionTypes::ParameterOP>::create(),
    };
    const ViewObjects read = readRecords(writeRecords(written));
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // The objects are dereferenced because typeid of a reference to a polymorphic object gives
        // its real class, whereas typeid of the pointers would compare equal for every pair.
        const auto& w = *written[i];
        const auto& r = *read[i];
        EXPECT_EQ(typeid(w), typeid(r)) << i;
        EXPECT_EQ(as<GwlComponent>(read[i])->getTypeId(), as<GwlComponent>(written[i])->getTypeId());
        EXPECT_EQ(read[i]->getName(), written[i]->getName());
    }
}

TEST(ViewRecordsTest, AConnectionKeepsItsBuiltNameAndFollowsItsEndsAgain) {
    gwl::gui::testkit::RecordedControl recorded;
    gwl::gui::testkit::CircuitViewRig rig;
    auto a = GwlConcreteIO<ioTypes::Output>::create();
    auto b = GwlConcreteIO<ioTypes::Input>::create();
    a->setName("a");
    b->setName("b");
    a->setBounds(Rectangle(0, 0, 10, 10));
    b->setBounds(Rectangle(100, 50, 10, 10));
    auto connection = GwlConcreteConnection<connectionTypes::IO>::create();
    connection->setSource(a);
    connection->setTarget(b);
    ASSERT_EQ(connection->getName(), "\"a\" to \"b\"");  // built before writing
    // If reading built the name anew from the ends, it would now contain "renamed", so the old
    // text below proves that the name came from the record.
    a->setName("renamed");                               // after: the stored name stays
    // The connection stands before its ends, so the archive first meets both pins through it. The
    // later list entries must then resolve to the same two objects, not to copies.
    const ViewObjects read = readRecords(writeRecords({connection, a, b}));
    auto back = as<GwlConnection>(read[0]);
    auto backA = as<GwlIO>(read[1]);
    auto backB = as<GwlIO>(read[2]);
    ASSERT_TRUE(back && backA && backB);
    EXPECT_EQ(back->getSource(), backA);
    EXPECT_EQ(back->getTarget(), backB);
    EXPECT_EQ(back->getName(), "\"a\" to \"b\"");
    // The bounds run from centre to centre: a has its centre at (5, 5) and b at (105, 55), which
    // leaves 100 by 50. Moving b to x = 200 puts its centre at (205, 55) and widens them to 200.
    EXPECT_EQ(back->getBounds(), Rectangle(5, 5, 100, 50));
    backB->setLocation(200, 50);
    EXPECT_EQ(back->getBounds(), Rectangle(5, 5, 200, 50)) << "it follows its ends";
    // A replaced end is let go of as by the setter.
    auto other = GwlConcreteIO<ioTypes::Input>::create();
    back->setTarget(other);
    // Moves the former target far away; together with the removal below it checks that the
    // connection no longer listens to that pin.
    backB->setLocation(900, 900);
    EXPECT_EQ(back->getTarget(), other);
    auto view = rig.makeView();
    view->addComponent(backA, 4.5f, false);
    view->addComponent(backB, 4.5f, false);
    view->remove(backB);
    EXPECT_TRUE(recorded.control->removals.empty()) << "the former end removes nothing";
    // The source is still an end, so its removal asks the control once to remove the connection,
    // although the connection itself was never added to this view.
    view->remove(backA);
    ASSERT_EQ(recorded.control->removals.size(), 1u);
    EXPECT_EQ(recorded.control->removals[0].component, back);
}

TEST(ViewRecordsTest, ANodeAndItsConnectionsShareOnePinAfterReading) {
    gwl::gui::testkit::CircuitViewRig rig;
    auto view = rig.makeView();
    auto node = AComponent::create<RecordNode>();
    node->setName("Pan");
    node->setBounds(Rectangle(0, 0, 50, 50));
    node->setupIOs(2, 1);
    view->addComponent(node, 4.0f, true);
    node->arrangeIOs();
    ViewObjects written;
    // The pane also holds children that are not circuit components, such as the selection; the
    // cast leaves them out, as it does a child that no longer exists.
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto c = std::dynamic_pointer_cast<GwlComponent>(child.lock())) written.push_back(c);
    // setupIOs(2, 1) gives two inputs and one output, each with a connection to the node: 1 + 3 +
    // 3 = 7.
    ASSERT_EQ(written.size(), 7u);  // the node, three pins, three connections
    const ViewObjects read = readRecords(writeRecords(written));
    std::shared_ptr<RecordNode> back;
    for (const auto& object : read)
        if (auto n = as<RecordNode>(object)) back = n;
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getInputs().size(), 2u);
    ASSERT_EQ(back->getOutputs().size(), 1u);
    EXPECT_EQ(back->getInputs()[1]->getDisplayText(), "2");
    int shared = 0;
    for (const auto& object : read) {
        auto connection = as<GwlConnection>(object);
        if (!connection) continue;
        // An input's connection ends at the node and an output's starts there, so the pin is
        // whichever end is not the node.
        const bool toNode = connection->getTarget() == back;
        const auto pin = toNode ? connection->getSource() : connection->getTarget();
        EXPECT_TRUE(toNode || connection->getSource() == back);
        // Counts matches by pointer, not by content. Three connections that each find their pin in
        // the node's lists give 3; pins read as copies would add nothing.
        for (const auto& p : back->getInputs()) shared += p == pin;
        for (const auto& p : back->getOutputs()) shared += p == pin;
        bool listed = false;
        for (const auto& other : read) listed = listed || other == std::dynamic_pointer_cast<ViewObject>(pin);
        EXPECT_TRUE(listed) << "the pin of the connection is the pin of the list";
    }
    EXPECT_EQ(shared, 3);
}

TEST(ViewRecordsTest, ACutRecordIsRefusedWithTheArchivesError) {
    const std::string text = writeRecords({recordPiece(), GwlConcreteIO<ioTypes::Input>::create()});
    // The cuts fall at a third, at half and eight characters before the end, so that early, middle
    // and late breaks are covered.
    for (std::size_t length : {text.size() / 3, text.size() / 2, text.size() - 8}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(readRecords(text.substr(0, length)), boost::archive::archive_exception);
    }
}

}  // namespace
