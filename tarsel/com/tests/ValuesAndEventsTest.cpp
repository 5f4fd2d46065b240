// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/StringHelpers.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/math/Matrix.h"
#include "tarsel/math/VectorN.h"

namespace {

using namespace tarsel::com;
using tarsel::com::events::PropertyChanged;

// Checks boxed values, property change events, listeners and a few text and matrix helpers.
// Reading a box copies the value out only if the type matches exactly and otherwise leaves the
// target as it was, so the tests fill their targets beforehand with values that would give away an
// unwanted write. The event tests send through a sender of their own and record the calls in
// order.
TEST(Values, GetValueCopiesOnlyTheExactType) {
    double out = 1.5;
    // An empty pointer is accepted and changes nothing.
    getValue(ArbitraryPtr{}, out);
    EXPECT_EQ(out, 1.5);
    getValue(createObject(2.0f), out);  // a float box is not a double
    EXPECT_EQ(out, 1.5);
    getValue(createObject(2.5), out);
    EXPECT_EQ(out, 2.5);
}

TEST(Values, PropertyChangedCarriesOldAndNew) {
    // The size_t types matter: the box is read into a pair of size_t below, and a pair of int
    // would not match.
    PropertyChanged e("process delay", size_t{0}, size_t{64});
    // 7 is neither the old nor the new value, so a read that did nothing would show.
    std::pair<size_t, size_t> values{7, 7};
    getValue(e.value, values);
    EXPECT_EQ(values.first, 0u);
    EXPECT_EQ(values.second, 64u);

    std::string before = "a", after = "b";
    e.getValues(before, after);  // not a text pair: untouched
    EXPECT_EQ(before, "a");
    // Both values are std::string, matching the variables read into; a bare literal would be a
    // character pointer.
    PropertyChanged text("name", std::string("old"), std::string("new"));
    text.getValues(before, after);
    EXPECT_EQ(before, "old");
    EXPECT_EQ(after, "new");
}

struct Ping {
    int n;
};
struct Sender : events::EventSender<Ping> {};

TEST(Events, ListenersInConnectionOrder) {
    Sender sender;
    std::vector<std::string> calls;
    sender.addEventListener([&](void* from, const Ping& p) {
        EXPECT_EQ(from, &sender);
        calls.push_back("A" + std::to_string(p.n));
    });
    sender.addEventListener([&](void*, const Ping& p) { calls.push_back("B" + std::to_string(p.n)); });
    // Two sends show that the order holds within each send: A1 and B1 both come before A2.
    sender.notifyListeners(&sender, Ping{1});
    sender.notifyListeners(&sender, Ping{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
}

TEST(Events, TrackedListenerIsDroppedWithItsOwner) {
    Sender sender;
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    // Only a weak reference is passed, so resetting owner below really ends the tracked object.
    auto connection = sender.addTrackedEventListener([&](void*, const Ping&) { ++calls; }, std::weak_ptr<int>(owner));
    sender.notifyListeners(&sender, Ping{1});
    owner.reset();
    sender.notifyListeners(&sender, Ping{2});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(sender.hasEventListeners());
}

TEST(Helpers, Repeat) {
    // A negative count acts like zero.
    EXPECT_EQ(repeat("ab", -3), "");
    EXPECT_EQ(repeat("ab", 0), "");
    EXPECT_EQ(repeat("ab", 1), "ab");
    EXPECT_EQ(repeat("ab", 3), "ababab");
    EXPECT_EQ(repeat("", 5), "");
}

TEST(Helpers, ToString) {
    EXPECT_EQ(tarsel::com::toString(42), "42");
    // 0.1 has no exact binary form; the six significant digits of a default stream hide that.
    EXPECT_EQ(tarsel::com::toString(0.1), "0.1");
    EXPECT_EQ(tarsel::com::toString(1.0 / 3.0), "0.333333");  // default stream precision
    EXPECT_EQ(tarsel::com::toString(std::string("as is")), "as is");
}

TEST(Helpers, MatricesAndAngles) {
    using namespace tarsel::math;
    // Moving by zero and scaling by one must both give the identity matrix.
    auto t = translate2D(0, 0), s = scale2D(1, 1);
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(t(r, c), r == c ? 1.0 : 0.0);
            EXPECT_EQ(s(r, c), r == c ? 1.0 : 0.0);
        }
    auto m = translate2D(3, -4);
    // The shift sits in the last column, addressed as row, then column: x in row 0, y in row 1.
    EXPECT_EQ(m(0, 2), 3.0);
    EXPECT_EQ(m(1, 2), -4.0);
    auto k = scale2D(2, 5);
    EXPECT_EQ(k(0, 0), 2.0);
    EXPECT_EQ(k(1, 1), 5.0);
    // Both constants are rounded, so their product is compared with a small tolerance.
    EXPECT_NEAR(degreesPerRadian * radiansPerDegree, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(radiansPerDegree, 0.017453292519943295);
}

TEST(Helpers, VectorNKeepsIndexOrder) {
    tarsel::math::VectorN<double, 4> v;
    // The slots get 0.5, 1.5, 2.5 and 3.5, all distinct and none zero, so a swapped or unwritten
    // slot shows.
    for (size_t i = 0; i < 4; ++i) v[i] = static_cast<double>(i) + 0.5;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v[i], static_cast<double>(i) + 0.5);
    const tarsel::math::VectorN<double, 3>& prefix = v;
    // Seen as three elements, index 2 still holds 2 + 0.5.
    EXPECT_EQ(prefix[2], 2.5);
}

}  // namespace
