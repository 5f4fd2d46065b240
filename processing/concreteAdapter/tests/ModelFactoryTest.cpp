// ctest-label: subsystem-4
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <boost/serialization/export.hpp>

#include "processing/GraphArchiveClasses.h"
#include "processing/ModelFactory.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Registration.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/ModelFactoryRestorer.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using gwl::processing::ModelFactory;
using testkit::TestAdapter;
using testkit::TestHostInfo;

// Registers the built-ins before every access, so each test also works when run alone or in
// another order. Repeated calls add no further keys.
ModelFactory& factory() {
    registerBuiltinProcessors();
    return ModelFactory::instance();
}

// A test's own keys, creators and archive functions: registered while it lives, gone with it (the
// built-ins are registered first, so that they stay).
struct Builtins {
    Builtins() { registerBuiltinProcessors(); }
};
struct OwnKeys : Builtins {
    // Base classes are constructed before members, so the built-ins are already registered when
    // the restorer is created. As a plain member next to it, the registration would depend on the
    // order of declaration.
    testkit::ModelFactoryRestorer restore;
};

// The message and source of the exception `create` throws.
std::pair<std::string, std::string> failure(const std::string& typeName) {
    // Only IllegalArgumentException is turned into a result. Any other exception leaves this
    // function and fails the test, and a call that succeeds yields "no exception", which equals
    // none of the expected messages.
    try {
        factory().create(typeName, std::make_shared<TestHostInfo>());
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        return {e.what(), e.file};
    }
    return {"no exception", ""};
}

TEST(ModelFactory, BuiltinProcessorsByTypeName) {
    auto host = std::make_shared<TestHostInfo>();
    // A type name is "gwl.processing." followed by the key under which the creator was registered,
    // here "internal.Volume". Arguments in parentheses may follow and are not part of the key.
    EXPECT_TRUE(std::dynamic_pointer_cast<Volume>(factory().create("gwl.processing.internal.Volume", host)));
    EXPECT_TRUE(std::dynamic_pointer_cast<Pan>(factory().create("gwl.processing.internal.Pan", host)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PeakTracker>(factory().create("gwl.processing.internal.PeakTracker", host)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MidiProcessor>(factory().create("gwl.processing.internal.MidiProcessor", host)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<DCTester>(factory().create("gwl.processing.internal-private.DCTester", host)));
    // The one registration call of the plug-in also brings the switches, steps and ADSR trigger.
    for (const char* name : {"gwl.processing.internal.ADSRTrigger", "gwl.processing.internal.InputSwitch(3, 0)",
                             "gwl.processing.internal.OutputSwitch", "gwl.processing.internal.InputStep",
                             "gwl.processing.internal.OutputStep(0, 4)"})
        EXPECT_TRUE(factory().create(name, host)) << name;
    // Older states name the tester "private_int.DCTester"; a type name admits no underscore, so
    // that key is reached by the archive alone, never by a type name.
    EXPECT_EQ(failure("gwl.processing.private_int.DCTester").first, "gwl.processing.private_int.DCTester not found");
    // A key with only a plain creator ignores indices.
    auto pan = std::dynamic_pointer_cast<Pan>(factory().create("gwl.processing.internal.Pan(3, 3)", host));
    // The assertion stops the test before a null pointer is used. One input then shows that the
    // indices (3, 3) had no effect on the processor.
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->getNumInputNodes(), 1u);
    // Created with the caller's host info, self pointer set.
    auto volume = factory().create("gwl.processing.internal.Volume", host);
    EXPECT_EQ(volume->getHostInfo(), host);
    // The self pointer is weak and must lead back to the very object returned; a plain constructor
    // call could not set it, since no shared pointer exists yet at that point.
    EXPECT_EQ(volume->getSelf().lock(), volume);
}

TEST(ModelFactory, UnknownNamesAndMissingCreators) {
    // Creators registered below stay in the factory until this object is destroyed, so it has to
    // exist before the first registration.
    const OwnKeys ownKeys;
    const std::string file = "processing/ModelFactory.cpp";
    using R = std::pair<std::string, std::string>;
    // A wrong prefix, text that is no type name, an unknown key and a wrong letter case all end in
    // the same error. The message repeats the name as given, so the empty name leaves a message
    // that begins with a space.
    EXPECT_EQ(failure("gwl.gui.internal.Volume"), (R{"gwl.gui.internal.Volume not found", file}));
    EXPECT_EQ(failure("no type name"), (R{"no type name not found", file}));
    EXPECT_EQ(failure(""), (R{" not found", file}));
    EXPECT_EQ(failure("gwl.processing.internal.Nothing"), (R{"gwl.processing.internal.Nothing not found", file}));
    EXPECT_EQ(failure("gwl.Processing.internal.Volume"), (R{"gwl.Processing.internal.Volume not found", file}));

    ModelFactory::TextCreator text = [](ModelFactory::HostInfoPtr, std::string) {
        return ModelFactory::ProcessAdapterPtr();
    };
    EXPECT_TRUE(factory().registerCreator("testtext.Plugin", text));
    // Here the key is known, so the message differs. A text creator serves only a name with a
    // quoted, non-empty argument; the bare name and the empty quotes find neither an indexed nor a
    // plain creator to use instead.
    EXPECT_EQ(failure("gwl.processing.testtext.Plugin"), (R{"gwl.processing.testtext.Plugin no creator found", file}));
    EXPECT_EQ(failure("gwl.processing.testtext.Plugin('')"),
              (R{"gwl.processing.testtext.Plugin('') no creator found", file}));
    // A creator may return nothing.
    EXPECT_EQ(factory().create("gwl.processing.testtext.Plugin('/x.so')", std::make_shared<TestHostInfo>()), nullptr);
}

TEST(ModelFactory, TextThenIndexedThenPlain) {
    // The creators below refer to local variables of this test. They must not remain in the
    // factory afterwards, and this object removes them at the end.
    const OwnKeys ownKeys;
    std::string calls;
    // Each of the three creators leaves its own mark in calls, and the node counts differ too.
    // With (0, 4) this one builds four outputs; a second index of 0 falls back to two.
    ModelFactory::IndexedCreator indexed = [&](ModelFactory::HostInfoPtr host, int first, int second) {
        calls += "indexed " + std::to_string(first) + " " + std::to_string(second) + ";";
        return ModelFactory::ProcessAdapterPtr(makePObject<TestAdapter>(host, 1, second > 0 ? second : 2));
    };
    ModelFactory::Creator plain = [&](ModelFactory::HostInfoPtr host) {
        calls += "plain;";
        return ModelFactory::ProcessAdapterPtr(makePObject<TestAdapter>(host, 1, 2));
    };
    ModelFactory::TextCreator text = [&](ModelFactory::HostInfoPtr host, std::string argument) {
        calls += "text " + argument + ";";
        return ModelFactory::ProcessAdapterPtr(makePObject<TestAdapter>(host, 0, 0));
    };
    // Indexed first: once the plain creator is in, nothing else is taken.
    EXPECT_TRUE(factory().registerCreator("testorder.Switch", indexed));
    EXPECT_TRUE(factory().registerCreator("testorder.Switch", text));
    EXPECT_TRUE(factory().registerCreator("testorder.Switch", plain));
    auto host = std::make_shared<TestHostInfo>();
    EXPECT_EQ(factory().create("gwl.processing.testorder.Switch(0, 4)", host)->getNumOutputNodes(), 4u);
    // Without arguments the plain creator is chosen, even though an indexed one was registered
    // earlier under the same key.
    EXPECT_EQ(factory().create("gwl.processing.testorder.Switch", host)->getNumOutputNodes(), 2u);
    factory().create("gwl.processing.testorder.Switch('a b')", host);
    factory().create("gwl.processing.testorder.Switch(3, 0)", host);
    // The trace has one entry per create call, so no creator is tried and then abandoned for
    // another. The last entry shows that a second index of 0 still counts as an index and does not
    // lead to the plain creator.
    EXPECT_EQ(calls, "indexed 0 4;plain;text a b;indexed 3 0;");
}

TEST(ModelFactory, RegistrationRules) {
    const OwnKeys ownKeys;
    int which = 0;
    // Builds creators that differ only in the number they store, so which tells afterwards whose
    // creator ran.
    auto plainNumber = [&which](int n) {
        return ModelFactory::Creator([&which, n](ModelFactory::HostInfoPtr host) {
            which = n;
            return ModelFactory::ProcessAdapterPtr(makePObject<TestAdapter>(host, 1, 1));
        });
    };
    EXPECT_TRUE(factory().registerCreator("testrules.A", plainNumber(1)));
    // A second plain creator is refused and does not replace the first. The return value is the
    // only sign of it, as nothing is thrown.
    EXPECT_FALSE(factory().registerCreator("testrules.A", plainNumber(2)));
    factory().create("gwl.processing.testrules.A", std::make_shared<TestHostInfo>());
    EXPECT_EQ(which, 1);  // the first stays
    // A plain creator closes its key to the other two kinds as well. These lambdas may return null
    // because they are never stored or called.
    EXPECT_FALSE(factory().registerCreator(
        "testrules.A", ModelFactory::IndexedCreator([](ModelFactory::HostInfoPtr, int, int) { return nullptr; })));
    EXPECT_FALSE(factory().registerCreator(
        "testrules.A", ModelFactory::TextCreator([](ModelFactory::HostInfoPtr, std::string) { return nullptr; })));

    std::string used;
    auto textNamed = [&used](const std::string& name) {
        return ModelFactory::TextCreator([&used, name](ModelFactory::HostInfoPtr, std::string) {
            used = name;
            return ModelFactory::ProcessAdapterPtr();
        });
    };
    // Text creators follow the opposite rule: as long as the key has no plain creator, a later one
    // is accepted and takes the place of the earlier one.
    EXPECT_TRUE(factory().registerCreator("testrules.T", textNamed("first")));
    EXPECT_TRUE(factory().registerCreator("testrules.T", textNamed("second")));
    factory().create("gwl.processing.testrules.T('x')", std::make_shared<TestHostInfo>());
    EXPECT_EQ(used, "second");  // replaced

    // registerType stores the archive functions only when the creator was taken.
    EXPECT_FALSE(factory().registerType<Pan>("internal.Pan", ModelFactory::Creator(createPan)));
}

TEST(ModelFactory, KeysByPattern) {
    std::vector<std::string> keys;
    // The dot is escaped, so "internal-private.DCTester" does not match: after "internal" it has a
    // hyphen.
    factory().getKeys(keys, "internal\\..*");
    // Sorting keeps the comparison independent of the order in which getKeys delivers the keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"internal.ADSRTrigger", "internal.InputStep", "internal.InputSwitch",
                                              "internal.MidiProcessor", "internal.OutputStep", "internal.OutputSwitch",
                                              "internal.Pan", "internal.PeakTracker", "internal.Volume"}));
    // The entry placed in advance shows that getKeys appends to the vector and does not clear it.
    std::vector<std::string> all{"kept"};
    factory().getKeys(all, "");
    EXPECT_EQ(all.front(), "kept");
    EXPECT_NE(std::find(all.begin(), all.end(), "internal-private.DCTester"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "private_int.DCTester"), all.end());
    // That is the entry "kept", the nine internal keys and the two keys of the tester. A new
    // built-in processor changes this number and the list above.
    EXPECT_EQ(all.size(), 12u);  // the built-ins alone: tests take their own keys with them
    // The empty pattern gives every key the factory knows, as ".*" does.
    std::vector<std::string> everything;
    factory().getKeys(everything, ".*");
    // The first element is skipped because it is "kept", not a key. The order is compared too, so
    // both patterns must deliver the keys in the same sequence.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 1, all.end()), everything);
}

// Polymorphic classes whose archive numbers tell the order of registration.
struct Base {
    // The virtual destructor makes the class polymorphic. Only then does the archive store the
    // real class of an object saved through a Base pointer, which needs that class to be
    // registered.
    virtual ~Base() = default;
    int value = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & value;
    }
};
struct First : Base {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Going through base_object also tells the library how First and Base are related; without
        // it, a First could not be saved or loaded through a Base pointer.
        ar & boost::serialization::base_object<Base>(*this);
    }
};
// Has the same content as First, so only the class number in the archive can tell the two apart
// when they are read.
struct Second : Base {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar & boost::serialization::base_object<Base>(*this);
    }
};

// Registered in the opposite order of their keys, replayed in key order on every archive.
TEST(ModelFactory, ArchiveRegistrarsReplayInKeyOrder) {
    const OwnKeys ownKeys;
    EXPECT_TRUE(factory().registerArchiveFunctions<Second>("zz-test.Second"));
    EXPECT_TRUE(factory().registerArchiveFunctions<First>("zz-test.First"));
    // The call reports true although nothing is replaced. If Second did take over this key, First
    // would be registered nowhere, and saving the first object below would fail.
    EXPECT_TRUE(factory().registerArchiveFunctions<Second>("zz-test.First"));  // the first registrar stays

    std::shared_ptr<Base> first = std::make_shared<First>(), second = std::make_shared<Second>();
    first->value = 1;
    second->value = 2;
    std::stringstream stream;
    {
        boost::archive::text_oarchive out(stream);
        // Registration gives each class its number in the archive, so it has to come before the
        // first object, and in the same order when writing and reading.
        factory().registerTypes(out);
        out << first << second;
    }
    // A reader that registers the classes in key order by hand reads the same classes back.
    {
        // The text is copied so that this reader leaves the original stream at its start for the
        // second reader below.
        std::stringstream copy(stream.str());
        boost::archive::text_iarchive in(copy);
        processing::registerGraphArchiveClasses(in);  // always first
        // The hyphen sorts before the dot, so this key precedes all "internal." keys. The lines
        // that follow must keep to key order: a class added, left out or moved shifts the numbers
        // of those behind it.
        in.register_type<DCTester>();                 // internal-private.DCTester
        in.register_type<ADSRTrigger>();
        in.register_type<InputStep>();
        in.register_type<InputSwitch>();
        in.register_type<MidiProcessor>();
        in.register_type<OutputStep>();
        in.register_type<OutputSwitch>();
        in.register_type<Pan>();
        in.register_type<PeakTracker>();
        in.register_type<Volume>();
        // By key order "private_int.DCTester" would stand before this line. It needs no entry,
        // since its class is already registered above and a repeated registration assigns no new
        // number.
        in.register_type<First>();  // zz-test.First
        in.register_type<Second>();
        std::shared_ptr<Base> a, b;
        in >> a >> b;
        // The casts succeed only if the numbers in the archive led to the right classes; with the
        // order reversed, a would be a Second.
        EXPECT_TRUE(std::dynamic_pointer_cast<First>(a));
        EXPECT_TRUE(std::dynamic_pointer_cast<Second>(b));
    }
    std::shared_ptr<Base> a, b;
    {
        boost::archive::text_iarchive in(stream);
        // The same call as on the writing side must rebuild the same numbering, this time without
        // a list kept by hand.
        factory().registerTypes(in);
        in >> a >> b;
    }
    ASSERT_TRUE(std::dynamic_pointer_cast<First>(a));
    ASSERT_TRUE(std::dynamic_pointer_cast<Second>(b));
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
}

TEST(ModelFactory, CreatorExceptionsPassThrough) {
    const OwnKeys ownKeys;
    // The return type is written out because the body only throws; it would otherwise be deduced
    // as void, which does not convert to the creator type.
    ModelFactory::Creator throwing = [](ModelFactory::HostInfoPtr) -> ModelFactory::ProcessAdapterPtr {
        throw std::runtime_error("plug-in failed");
    };
    factory().registerCreator("testthrow.X", throwing);
    // The factory does not catch or wrap what a creator throws, so callers have to expect
    // exception types other than its own.
    EXPECT_THROW(factory().create("gwl.processing.testthrow.X", std::make_shared<TestHostInfo>()), std::runtime_error);
}

}  // namespace
