// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "com/kexError/KEXError.h"
#include "processing/GraphArchiveClasses.h"
#include "processing/ProcessAdapter.h"
#include "processing/ProcessorNode.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/GraphKit.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"
#include "tarsel/com/Exception.h"

namespace {

using namespace processing;
using processing::testkit::TestAdapter;
using processing::testkit::TestHostInfo;

TEST(PObject, NameIsTrimmedAndDestructionAnnounced) {
    auto object = std::make_unique<PObject>();
    EXPECT_EQ(object->getName(), "unnamed");
    // Blanks, tabs and newlines go from both ends, while the spaces inside "host par. 1" stay.
    object->setName(" \t host par. 1 \n");
    EXPECT_EQ(object->getName(), "host par. 1");
    EXPECT_FALSE(object->isOwned());

    PObject* announced = nullptr;
    void* sender = nullptr;
    object->addEventListener([&](void* from, const com::events::OnDestroy<PObject>& e) {
        sender = from;
        announced = e.object;
    });
    // The address is saved first because `object` is null after the reset. From then on it is only
    // compared, never dereferenced.
    PObject* raw = object.get();
    object.reset();
    EXPECT_EQ(announced, raw);
    EXPECT_EQ(sender, raw);
}

TEST(PObject, AMadeObjectBeginsACacheLineAndItsCountsEndBeforeIt) {
    // Objects of several sizes, so that the counts' block lands at several places of the heap.
    std::vector<std::shared_ptr<PObject>> made;
    // Three objects a round give 48 in all, and they stay alive together in `made`, so each one
    // occupies a different address.
    for (int i = 0; i < 16; ++i) {
        made.push_back(makePObject<PObject>());
        made.push_back(makePObject<StartNode>());
        made.push_back(makePObject<TestAdapter>(std::make_shared<TestHostInfo>(), 1, 1));
    }
    for (const auto& object : made) {
        // Casting to `const void*` dynamically yields the start of the most derived object, which
        // may differ from the address of its `PObject` part. The alignment promise concerns the
        // whole object, so that is the address to test.
        const auto start = reinterpret_cast<std::uintptr_t>(dynamic_cast<const void*>(object.get()));
        EXPECT_EQ(start % CountsApartAllocator<PObject>::lineBytes, 0u);
        // The object is whole and its own: the self pointer names it, and a copy counts on it.
        EXPECT_EQ(object->getSelf().lock(), object);
        const std::weak_ptr<PObject> watch = object;
        // The loop variable is a reference and `watch` is weak, so the vector's entry is the one
        // owner left. A higher count would mean that the object keeps itself alive, for example
        // through a strong self pointer.
        EXPECT_EQ(watch.use_count(), 1);
    }
    // The last object made is an adapter with pins and a node of its own. If any of these owned
    // the adapter in return, the cycle would keep it alive after `clear()` and `expired()` would
    // be false.
    const std::weak_ptr<PObject> last = made.back();
    made.clear();
    EXPECT_TRUE(last.expired());
}

TEST(ProcessorNode, WhatEveryBlockWritesSharesNoCacheLineWithWhatASaveReads) {
    // A save reads every node's name, self pointer and owned flag while blocks go on; the frame
    // stack, which every block writes, and the fields after it must lie on later lines.
    const auto adapter = makePObject<TestAdapter>(std::make_shared<TestHostInfo>(), 1, 1);
    // The plain nodes stand beside the three kinds an adapter brings: its own node, an input pin
    // and an output pin. The layout rule has to hold for every derived type listed here.
    const std::vector<std::shared_ptr<ProcessorNode>> nodes = {makePObject<NOPNode>(),   makePObject<StartNode>(),
                                                               makePObject<EndNode>(),   adapter->getNode(),
                                                               adapter->getInputNode(0), adapter->getOutputNode(0)};
    constexpr std::uintptr_t line = CountsApartAllocator<PObject>::lineBytes;
    for (const auto& node : nodes) {
        const PObject& saved = *node;
        const auto self = reinterpret_cast<std::uintptr_t>(&saved.getSelf());
        const auto nameEnd = reinterpret_cast<std::uintptr_t>(&processing::testkit::GraphAccess::nameFieldOf(saved)) +
                             sizeof(std::string) - 1;
        const auto written = reinterpret_cast<std::uintptr_t>(processing::testkit::GraphAccess::frameStackOf(*node));
        // The self pointer has to lie before the end of the name; the line comparison below then
        // covers both fields by looking at the name alone. Moving the self pointer behind the name
        // would break that reasoning.
        EXPECT_LT(self, nameEnd) << saved.getName();
        EXPECT_GT(written / line, nameEnd / line) << saved.getName();
    }
}

TEST(ProcessorNode, ABlockThatPassesANodeTouchesOneLineOfIt) {
    // A block of a large circuit stays within the core's own cache only while it touches few lines
    // of each node: a pin it passes with one input and one successor is one line, an adapter's
    // node the line of its delays (and of its adapter) beside its virtual table.
    const auto adapter = makePObject<TestAdapter>(std::make_shared<TestHostInfo>(), 1, 1);
    const std::vector<std::shared_ptr<ProcessorNode>> nodes = {makePObject<NOPNode>(), makePObject<EndNode>(),
                                                               adapter->getNode(), adapter->getInputNode(0),
                                                               adapter->getOutputNode(0)};
    constexpr std::uintptr_t line = CountsApartAllocator<PObject>::lineBytes;
    using processing::testkit::GraphAccess;
    for (const auto& node : nodes) {
        SCOPED_TRACE(node->getName());
        const auto passing = GraphAccess::passingLines(*node, line);
        // All entries are compared with the first, so the list passes only if every touched field
        // falls on one line.
        for (const std::uintptr_t at : passing) EXPECT_EQ(at, passing.front());
        const auto delays = GraphAccess::delayLines(*node, line);
        for (const std::uintptr_t at : delays) EXPECT_EQ(at, delays.front());
    }
    const ProcessAdapterNode& adapterNode = *adapter->getNode();
    // For an adapter's node, the pointer to the adapter must share the line of the delays, since a
    // block reads both on its way through.
    EXPECT_EQ(GraphAccess::adapterLine(adapterNode, line), GraphAccess::delayLines(adapterNode, line).front());
}

// A node with n successors needs n stack entries: n - 1 copies and the block itself. So three
// successors use two copy buffers, none push nothing, and two successors with five buffers
// available use just one of them.
TEST(ProcessorNode, PushAndCopyHandsOneEntryPerSuccessor) {
    struct Case {
        std::uint64_t outCount, copyBuffers;
        int entries;
    };
    for (Case c : {Case{1, 0, 1}, Case{3, 2, 3}, Case{0, 0, 0}, Case{2, 5, 2}}) {
        SCOPED_TRACE(c.outCount);
        NOPNode node;
        node.setOutCount(c.outCount);
        node.setCopyBufferCount(c.copyBuffers);
        Frames block(8);
        for (int k = 0; k < 8; ++k) block.getChannel(0)[k] = block.getChannel(1)[k] = float(k + 1);
        // The block holds 8 samples but only 5 are passed on, which lets the checks below tell
        // copied samples from cleared ones.
        node.PushAndCopy(&block, 5);
        ASSERT_EQ(node.getFrameStackSize(), c.entries);
        for (int e = 0; e < c.entries; ++e) {
            Frames* popped = node.popFrames();
            bool last = e == c.entries - 1;
            // Entries come off in reverse order of pushing. With three entries, the first pop
            // gives copy buffer 1 (3 - 2 - 0), the second gives buffer 0 (3 - 2 - 1), and the
            // third gives `block`.
            if (last) {
                EXPECT_EQ(popped, &block);  // the last successor gets the block itself
            } else {
                // The copies come first, the last copy on top.
                EXPECT_EQ(popped, node.getCopyBuffers()[c.entries - 2 - e].get());
                EXPECT_EQ(popped->getLength(), 8u);
                for (int k = 0; k < 5; ++k) EXPECT_EQ(popped->getChannel(1)[k], float(k + 1));
                // Samples 5 to 7 were 6, 7 and 8 in the block; in the copy they read 0, although
                // the copy has the block's full length of 8.
                for (int k = 5; k < 8; ++k) EXPECT_EQ(popped->getChannel(0)[k], 0.0f);
            }
        }
    }
}

TEST(ProcessorNode, PushAndCopyFailures) {
    NOPNode node;
    node.setOutCount(3);
    // Three successors need two copies, and one buffer is too few, so the push has to be refused.
    node.setCopyBufferCount(1);
    Frames block(4);
    try {
        node.PushAndCopy(&block, 4);
        // Reached only if nothing was thrown; `FAIL()` then leaves the test at once.
        FAIL();
    } catch (const tarsel::com::exceptions::IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "ProcessorNode::PushAndCopy out of bounds.");
    }
    // The count is checked before the first push, so a refused call does not leave some successors
    // with an entry and others without.
    EXPECT_EQ(node.getFrameStackSize(), 0);  // nothing was pushed

    // One successor needs no copy, so the same node now succeeds. Its single entry is popped, and
    // the pop after that meets an empty stack, which throws instead of returning null.
    node.setOutCount(1);
    node.PushAndCopy(&block, 4);
    node.popFrames();
    try {
        node.popFrames();
        FAIL();
    } catch (const com::kexError::StackUnderflow& e) {
        EXPECT_EQ(e.getMessage(), "StackUnderflow");
    }
}

TEST(ProcessorNode, EndNodeKeepsTheBlockWhateverItsOutCount) {
    EndNode end;
    EXPECT_EQ(end.getName(), "endNode");
    EXPECT_EQ(StartNode().getName(), "startNode");
    EXPECT_TRUE(StartNode().isStart());
    // With an out count of 0 an ordinary node pushes nothing, as the table case `{0, 0, 0}` shows.
    // The end node has no successor to count, yet its block must remain on the stack for whoever
    // fetches the result.
    end.setOutCount(0);
    Frames block(4);
    end.PushAndCopy(&block, 4);
    EXPECT_EQ(end.getFrameStackSize(), 1);
    EXPECT_EQ(end.popFrames(), &block);
}

TEST(ProcessorNode, CopyBufferCountGrowsAndShrinksAtTheEnd) {
    NOPNode node;
    node.setCopyBufferCount(4);
    auto first = node.getCopyBuffers()[0];
    auto second = node.getCopyBuffers()[1];
    // Shrinking drops buffers from the back, so the first two remain the same objects and pointers
    // to them stay good.
    node.setCopyBufferCount(2);
    ASSERT_EQ(node.getCopyBufferCount(), 2u);
    EXPECT_EQ(node.getCopyBuffers()[0], first);
    EXPECT_EQ(node.getCopyBuffers()[1], second);
    node.setCopyBufferCount(0);
    node.setCopyBufferCount(2);
    // A buffer made by growing has length 0; `PushAndCopy` gives it the block's length when it
    // fills it.
    EXPECT_EQ(node.getCopyBuffers()[1]->getLength(), 0u);
}

TEST(ProcessorNode, GatherOfOneInputIsThatBlockAndOfSeveralTheAlignedSum) {
    NOPNode a, b, x;
    a.setActive(true);
    b.setActive(true);
    a.setOutCount(1);
    b.setOutCount(1);
    b.setDelay(32);
    x.getFrames().setLength(64);

    x.addPredecessor(&a);
    Frames block(64);
    a.PushAndCopy(&block, 64);
    // With a single predecessor there is nothing to add up or align, so the predecessor's block is
    // handed on and `x`'s own frames are left out of it.
    EXPECT_EQ(x.gather(64), &block);  // the same buffer, not a copy

    x.addPredecessor(&b);
    // The input delay is that of the slowest predecessor, here 32 from `b`. Each input is held
    // back by the difference to its own delay: 32 - 0 = 32 samples for `a`, and 32 - 32 = 0 for
    // `b`.
    x.setInputDelay(32);
    x.setDelay(32);
    // The stream needs room for a block of 64 plus the 32 samples that are carried over into the
    // next one, and must be set up before the gathering.
    x.getStream().setup(64, 32);
    Frames fromA(64), fromB(64);
    // The ramp writes start + k + 1 at sample k. The different starts, 0 and 1000, make it visible
    // which input a sum came from.
    testkit::ramp(fromA.getChannels(), 64, 0);
    testkit::ramp(fromB.getChannels(), 64, 1000);
    a.PushAndCopy(&fromA, 64);
    b.PushAndCopy(&fromB, 64);
    Frames* out = x.gather(64);
    EXPECT_EQ(out, &x.getFrames());
    // A's input (delay 0) is added 32 samples late; B's (delay 32) at once.
    for (int k = 0; k < 32; ++k) EXPECT_EQ(out->getChannel(0)[k], float(1000 + k + 1));
    // At sample 40, `b` gives 1041 and `a` gives its sample 8, which is 9, so the sum is 1050. The
    // last 32 samples of `a` do not appear in this block.
    for (int k = 32; k < 64; ++k) EXPECT_EQ(out->getChannel(0)[k], float(1000 + k + 1 + k - 32 + 1));

    NOPNode lonely;
    lonely.getFrames().setLength(16);
    // A leftover value, planted to show that a gather without predecessors clears the node's own
    // frames instead of handing out what the previous block left there.
    lonely.getFrames().getChannel(0)[3] = 5.0f;
    Frames* silence = lonely.gather(16);
    EXPECT_EQ(silence, &lonely.getFrames());
    EXPECT_EQ(silence->getChannel(0)[3], 0.0f);
}

TEST(ProcessAdapter, PinsAreNamedFromOneAndPointBack) {
    auto host = std::make_shared<TestHostInfo>();
    auto adapter = makePObject<TestAdapter>(host, 2, 3);
    ASSERT_EQ(adapter->getNumInputNodes(), 2u);
    ASSERT_EQ(adapter->getNumOutputNodes(), 3u);
    EXPECT_EQ(adapter->getName(), "unnamed");
    EXPECT_EQ(adapter->getNode()->getName(), "unnamed");
    EXPECT_EQ(adapter->getNode()->getAdapter(), adapter.get());
    for (std::uint64_t i = 0; i < 2; ++i) {
        // Names count from 1 while indices count from 0, so the pin at index 0 is called
        // "ProcessAdapter InputNode(1)".
        EXPECT_EQ(adapter->getInputNode(i)->getName(), "ProcessAdapter InputNode(" + std::to_string(i + 1) + ")");
        EXPECT_EQ(adapter->getInputNode(i)->getProcessAdapter(), adapter);
    }
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(adapter->getOutputNode(i)->getName(), "ProcessAdapter OutputNode(" + std::to_string(i + 1) + ")");
        EXPECT_EQ(adapter->getOutputNode(i)->getProcessAdapter(), adapter);
    }
    EXPECT_EQ(adapter->getHostInfo(), host);
    // The processing road finds pin 0 of each side without the lists.
    EXPECT_EQ(adapter->getFirstInputNode(), adapter->getInputNode(0).get());
    EXPECT_EQ(adapter->getFirstOutputNode(), adapter->getOutputNode(0).get());

    struct Case {
        bool input;
        std::uint64_t index;
        const char* text;
    };
    // Each index equals the number of pins on its side, 2 inputs and 3 outputs, and is therefore
    // the smallest one out of range.
    for (Case c : {Case{true, 2, "OutOfBound-InputNodes"}, Case{false, 3, "OutOfBound-OutputNodes"}}) {
        try {
            if (c.input)
                adapter->getInputNode(c.index);
            else
                adapter->getOutputNode(c.index);
            FAIL();
        } catch (const com::kexError::IndexOutOfBoundException& e) {
            EXPECT_EQ(e.getMessage(), c.text);
        }
    }

    // A pin added later goes to the end of the list, so existing indices keep their meaning, and
    // it carries the given name instead of a numbered one.
    auto pin = adapter->addInputNode("side chain");
    ASSERT_EQ(adapter->getNumInputNodes(), 3u);
    EXPECT_EQ(adapter->getInputNode(2), pin);
    EXPECT_EQ(pin->getName(), "side chain");
    EXPECT_EQ(adapter->addOutputNode("aux")->getProcessAdapter(), adapter);

    // Adding pins must leave the stored first pin as it was; it is kept apart from the list and
    // has to agree with index 0 at all times.
    EXPECT_EQ(adapter->getFirstInputNode(), adapter->getInputNode(0).get());
    // An adapter without pins gets its first ones when they are added.
    auto bare = makePObject<TestAdapter>(host, 0, 0);
    EXPECT_EQ(bare->getFirstInputNode(), nullptr);
    EXPECT_EQ(bare->getFirstOutputNode(), nullptr);
    // Added before they are asked for: the order in which a call's arguments are worked out is
    // the compiler's choice.
    const auto firstIn = bare->addInputNode("in");
    const auto firstOut = bare->addOutputNode("out");
    EXPECT_EQ(bare->getFirstInputNode(), firstIn.get());
    EXPECT_EQ(bare->getFirstOutputNode(), firstOut.get());
    bare->addInputNode("second");
    EXPECT_EQ(bare->getFirstInputNode(), bare->getInputNode(0).get());

    // The test keeps a pin beyond the life of its adapter. The pin does not own the adapter, so
    // after the reset it answers null and not a stale pointer.
    auto input = adapter->getInputNode(0);
    adapter.reset();
    EXPECT_EQ(input->getProcessAdapter(), nullptr);  // the adapter is gone
}

TEST(ProcessAdapter, InputDelaysOnlyForTwoOrMorePins) {
    auto host = std::make_shared<TestHostInfo>();
    auto one = makePObject<TestAdapter>(host, 1, 1);
    one->getInputNode(0)->getStream().setup(64, 3);
    // With one input there is nothing to align against, so the call must leave the delay of 3 set
    // just above untouched.
    one->setInputDelays(64);
    EXPECT_EQ(one->getInputNode(0)->getStream().getDelay(), 3u);

    auto two = makePObject<TestAdapter>(host, 2, 1);
    for (int i = 0; i < 2; ++i) {
        auto& s = two->getInputNode(i)->getStream();
        s.setup(64, 0);
        // Both channel pointers name the same array of ones. The stream is filled so that samples
        // left over after `setInputDelays` would show up as something other than 0.
        float ones[64], *in[2] = {ones, ones};
        std::fill(ones, ones + 64, 1.0f);
        s.add(in, 64, 0);
    }
    // The single argument becomes both the block length and the delay of each stream, and the
    // rings come back empty, so nothing from the old setup can sound in the first block.
    two->setInputDelays(64);
    for (int i = 0; i < 2; ++i) {
        auto& s = two->getInputNode(i)->getStream();
        EXPECT_EQ(s.getBlock(), 64u);
        EXPECT_EQ(s.getDelay(), 64u);
        for (std::uint64_t k = 0; k < s.getTotal(); ++k) EXPECT_EQ(s.getRings()[0][k], 0.0f);
    }
}

TEST(Archive, NodesAndAdaptersComeBackWithTheirPinsAndCopyBuffers) {
    auto host = std::make_shared<TestHostInfo>();
    auto node = makePObject<NOPNode>("a node");
    node->setCopyBufferCount(3);
    node->setOwned(true);
    auto adapter = makePObject<TestAdapter>(host, 2, 1);
    std::shared_ptr<IHostInfo> hostRoot = host;

    // Both archives have to register the same classes in the same order, because Boost numbers
    // them by registration. Sharing one generic lambda keeps the writing and the reading side in
    // step.
    auto registerTypes = [](auto& ar) {
        registerGraphArchiveClasses(ar);
        ar.template register_type<TestAdapter>();
        ar.template register_type<TestHostInfo>();
    };
    std::stringstream text;
    {
        // The inner scope destroys the output archive before the text is read, because a Boost
        // archive is complete only after its destructor has run.
        boost::archive::text_oarchive out(text);
        registerTypes(out);
        // Writing through the base pointer makes the archive record the real class, which is what
        // the casts after reading depend on.
        std::shared_ptr<PObject> asObject = node;
        std::shared_ptr<PObject> adapterObject = adapter;
        out << hostRoot << asObject << adapterObject;
    }
    std::shared_ptr<IHostInfo> hostBack;
    std::shared_ptr<PObject> nodeBack, adapterBack;
    {
        // Values must be read in the order they were written: host, node, adapter.
        boost::archive::text_iarchive in(text);
        registerTypes(in);
        in >> hostBack >> nodeBack >> adapterBack;
    }
    auto readNode = std::dynamic_pointer_cast<NOPNode>(nodeBack);
    ASSERT_TRUE(readNode);
    EXPECT_EQ(readNode->getName(), "a node");
    EXPECT_TRUE(readNode->isOwned());
    // The self pointer has to be tied to the new owner after loading; here it locks to the very
    // pointer that was read.
    EXPECT_EQ(readNode->getSelf().lock(), nodeBack);
    // The count is kept; the buffers are made by the graph that reads the node, once it has
    // checked the count against the node's successors.
    EXPECT_EQ(readNode->getStoredCopyBufferCount(), 3u);
    EXPECT_EQ(readNode->getCopyBufferCount(), 0u);

    auto readAdapter = std::dynamic_pointer_cast<TestAdapter>(adapterBack);
    ASSERT_TRUE(readAdapter);
    ASSERT_EQ(readAdapter->getNumInputNodes(), 2u);
    ASSERT_EQ(readAdapter->getNumOutputNodes(), 1u);
    EXPECT_EQ(readAdapter->getInputNode(1)->getName(), "ProcessAdapter InputNode(2)");
    EXPECT_EQ(readAdapter->getInputNode(1)->getProcessAdapter(), readAdapter);
    EXPECT_EQ(readAdapter->getNode()->getAdapter(), readAdapter.get());
    EXPECT_EQ(readAdapter->getFirstInputNode(), readAdapter->getInputNode(0).get());
    EXPECT_EQ(readAdapter->getFirstOutputNode(), readAdapter->getOutputNode(0).get());
    // Boost tracks shared pointers, so the host written on its own and the one inside the adapter
    // come back as one object, not two.
    EXPECT_EQ(readAdapter->getHostInfo(), hostBack);

    // Built without a host or pin counts, an adapter has no pins and a null node, so code handling
    // such an object must not assume that `getNode()` returns something.
    TestAdapter fresh;
    EXPECT_EQ(fresh.getNumInputNodes(), 0u);
    EXPECT_EQ(fresh.getNode(), nullptr);
}

}  // namespace
