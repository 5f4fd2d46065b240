// ctest-label: subsystem-8
// The binding layer: objects as tables with an identity, their metatable, method look-up and
// argument conversion, collection, and the per-state mutex.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/lua/ALuaObject.h"
#include "tarsel/lua/LuaRegisterFunction.h"
#include "tarsel/lua/LuaState.h"

namespace {

using tarsel::lua::ALuaObject;

/// A binding class with one method per argument type.
class Probe : public ALuaObject {
public:
    // The fields keep what the last call delivered. Their starting values let a test tell that a
    // refused call did not reach the method.
    std::string text;
    float number = 0;
    bool flag = false;
    std::int32_t integer = 0;
    // Counts over the whole process and is not reset between tests, so a test must compare it with
    // a value taken beforehand.
    static int destroyed;

    ~Probe() override { ++destroyed; }

    // The lua_State pointer is not a script argument: p:takeText('x') supplies just the value that
    // follows it, already converted to the declared type.
    virtual void takeText(lua_State*, const std::string& value) { text = value; }
    virtual void takeNumber(lua_State*, float value) { number = value; }
    virtual void takeFlag(lua_State*, bool value) { flag = value; }
    virtual std::int32_t half(lua_State*, std::int32_t value) { return value / 2; }
    // The pair becomes two Lua results, and each sequence a table counted from 1: here {1} and {2,
    // 3}.
    virtual std::pair<tarsel::lua::LuaSequence<float>, tarsel::lua::LuaSequence<float>> pair(lua_State*) {
        std::pair<tarsel::lua::LuaSequence<float>, tarsel::lua::LuaSequence<float>> result;
        result.first.push_back(1);
        result.second.push_back(2);
        result.second.push_back(3);
        return result;
    }
    // A C++ exception thrown by a method reaches the script as a Lua error whose message is the
    // what() text.
    virtual void fail(lua_State*) { throw std::runtime_error("probe failed"); }

    using TakeText = tarsel::lua::LuaMethod<Probe, "takeText", &Probe::takeText>;
    using TakeNumber = tarsel::lua::LuaMethod<Probe, "takeNumber", &Probe::takeNumber>;
    using TakeFlag = tarsel::lua::LuaMethod<Probe, "takeFlag", &Probe::takeFlag>;
    using Half = tarsel::lua::LuaMethod<Probe, "half", &Probe::half>;
    using Pair = tarsel::lua::LuaMethod<Probe, "pair", &Probe::pair>;
    using Fail = tarsel::lua::LuaMethod<Probe, "fail", &Probe::fail>;

    // A new method needs an alias above and an entry in both lists below; one missing from the
    // second list would not be unregistered here.
    void registerFunctions(lua_State* L, int index) override {
        ALuaObject::registerFunctions(L, index);
        tarsel::lua::registerMethodGroup<TakeText, TakeNumber, TakeFlag, Half, Pair, Fail>(L, index, this, UID);
    }
    // Runs in the reverse order of registration: this class's methods go first, the base class's
    // last.
    void unregisterFunctions(lua_State* L) override {
        tarsel::lua::unregisterMethods<TakeText, TakeNumber, TakeFlag, Half, Pair, Fail>(UID);
        ALuaObject::unregisterFunctions(L);
    }
};
int Probe::destroyed = 0;

// A state with helpers to publish objects and run code. Destroying it drops its hold on the state,
// and the test on closing relies on that to release the objects.
struct Script {
    std::shared_ptr<lua_State> state = tarsel::lua::newLuaState();
    // Must stay declared after state, since members are initialised in the order of their
    // declaration.
    lua_State* L = state.get();

    /// Pushes `object` as the global `name`.
    void publish(const std::shared_ptr<ALuaObject>& object, const std::string& name,
                 const std::string& meta = "probe") {
        // push leaves the object's table on top of the stack, and lua_setglobal takes it from
        // there.
        tarsel::lua::runProtected(L, [&](lua_State* s) {
            object->push(s, meta);
            lua_setglobal(s, name.c_str());
        });
    }
    /// Runs code; "" on success, else Lua's message.
    std::string run(const std::string& code) {
        try {
            tarsel::lua::runProtected(L, [&](lua_State* s) {
                if (luaL_loadstring(s, code.c_str()) != LUA_OK) lua_error(s);
                // Results are dropped, so a script hands values back through globals or checks
                // them itself with assert.
                lua_call(s, 0, 0);
            });
            return "";
        } catch (const tarsel::lua::ExecutionFailed& e) {
            return e.message;
        }
    }
    std::string global(const std::string& name) {
        std::string value;
        // errorText serves here as a general conversion to text, so a number is compared as its
        // digits: 3 reads "3".
        tarsel::lua::runProtected(L, [&](lua_State* s) {
            lua_getglobal(s, name.c_str());
            value = tarsel::lua::errorText(s, -1);
        });
        return value;
    }
};

TEST(LuaBinding, PushBuildsATableWithIdentityMetatableAndMethods) {
    Script script;
    auto probe = std::make_shared<Probe>();
    script.publish(probe, "p", "gwlView");
    const std::string uid = probe->getUID();
    // 32 hexadecimal digits and 4 dashes. It is an ASSERT because the checks below index into the
    // text.
    ASSERT_EQ(uid.size(), 36u);
    EXPECT_EQ(uid[8], '-');
    EXPECT_EQ(uid[14], '4');                                          // version 4
    EXPECT_NE(std::string("89ab").find(uid[19]), std::string::npos);  // variant 10
    // tostring gives the metatable name passed to publish, here "gwlView".
    EXPECT_EQ(script.run("uid = p.__tarsel_UID; name = tostring(p)"), "");
    EXPECT_EQ(script.global("uid"), uid);
    EXPECT_EQ(script.global("name"), "gwlView");
    // The metatable is protected: getmetatable gives exactly the three metamethods.
    EXPECT_EQ(script.run("local m = getmetatable(p); keys = 0; for k in pairs(m) do keys = keys + 1 end "
                         "ok = m.__gc ~= nil and m.__tostring ~= nil and m.__eq ~= nil"),
              "");
    // The flag ok shows that the three metamethods are there; the count shows that nothing else
    // is.
    EXPECT_EQ(script.global("keys"), "3");
    EXPECT_EQ(script.run("assert(ok == true)"), "");
    EXPECT_NE(script.run("setmetatable(p, {})"), "");
    // Each push draws a new identity.
    script.publish(probe, "q");
    // The same object is pushed a second time, so the identity belongs to the push and not to the
    // object. uid is a copy and still holds the first one.
    EXPECT_NE(probe->getUID(), uid);
}

TEST(LuaBinding, EqualityComparesTheTablesThemselves) {
    Script script;
    auto a = std::make_shared<Probe>(), b = std::make_shared<Probe>();
    script.publish(a, "a");
    script.publish(b, "b");
    // Lua settles a == a by raw equality before it looks for __eq; two different tables can reach
    // the metamethod.
    EXPECT_EQ(script.run("assert(a ~= b); assert(a == a); assert(not rawequal(a, b))"), "");
}

TEST(LuaBinding, MethodLookUpFailures) {
    Script script;
    auto probe = std::make_shared<Probe>();
    script.publish(probe, "p");
    struct Case {
        std::string code;
        std::string error;
    };
    // The first three rows fail while the object is being found, the next three while the argument
    // is converted, and the last inside the method itself. Messages are compared whole, so they
    // must come without a chunk position in front.
    const std::vector<Case> cases = {
        {"p.takeText('x')", "callback failed, invalid table."},      // dot syntax, a text as argument 1
        {"p.takeText({}, 'x')", "callback failed, invalid table."},  // a table without identity
        {"p.takeText({__tarsel_UID = 'nobody'}, 'x')", "callback failed. UUID not found"},
        {"p:takeFlag(nil)", "function arguments mismatch"},
        {"p:takeNumber({})", "function arguments mismatch"},
        {"p:takeNumber('abc')", "function arguments mismatch"},
        {"p:fail()", "probe failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(script.run(c.code), c.error) << c.code;
    // A first argument that cannot be indexed fails with Lua's own indexing error.
    EXPECT_NE(script.run("p.takeText(5, 'x')").find("attempt to index"), std::string::npos);
    // Without its identity, the table reaches none of its methods.
    EXPECT_EQ(script.run("p.__tarsel_UID = nil; p:takeText('x')"), "callback failed, invalid table.");
}

TEST(LuaBinding, ArgumentsConvertByTheDeclaredType) {
    Script script;
    auto probe = std::make_shared<Probe>();
    script.publish(probe, "p");
    EXPECT_EQ(script.run("p:takeText(12)"), "");
    EXPECT_EQ(probe->text, "12");
    // Numeric text is accepted for a number, unlike 'abc' in the test before.
    EXPECT_EQ(script.run("p:takeNumber('0.5')"), "");
    EXPECT_FLOAT_EQ(probe->number, 0.5f);
    EXPECT_EQ(script.run("p:takeFlag(true)"), "");
    EXPECT_TRUE(probe->flag);
    // The last parameter is read from the top of the stack: extra arguments below are ignored.
    EXPECT_EQ(script.run("p:takeText('a', 'b')"), "");
    EXPECT_EQ(probe->text, "b");
    EXPECT_EQ(script.run("r = p:half(-4.9)"), "");  // truncated toward zero: -4
    EXPECT_EQ(script.global("r"), "-2");
    EXPECT_EQ(script.run("r = p:half(1e20)"), "");  // beyond 32 bits: the nearest end
    // 1e20 becomes 2147483647, and half of that, cut to an integer, is 1073741823.
    EXPECT_EQ(script.global("r"), "1073741823");
    EXPECT_EQ(script.run("x, y = p:pair(); assert(#x == 1 and x[1] == 1 and #y == 2 and y[2] == 3)"), "");
}

TEST(LuaBinding, ClosingTheStateReleasesEveryObject) {
    // The counts cover more than this state, so the test compares differences from these starting
    // values.
    const std::size_t liveBefore = tarsel::lua::liveObjectCount();
    const std::size_t entriesBefore = tarsel::lua::metamethodEntryCount();
    const int destroyedBefore = Probe::destroyed;
    {
        Script script;
        // The temporary pointer ends with the statement, so from then on the object lives through
        // the state alone.
        for (int i = 0; i < 10; ++i) script.publish(std::make_shared<Probe>(), "o" + std::to_string(i));
        EXPECT_EQ(tarsel::lua::liveObjectCount(), liveBefore + 10);
        // Three metamethod entries for each of the ten objects.
        EXPECT_EQ(tarsel::lua::metamethodEntryCount(), entriesBefore + 30);
    }
    EXPECT_EQ(tarsel::lua::liveObjectCount(), liveBefore);
    EXPECT_EQ(tarsel::lua::metamethodEntryCount(), entriesBefore);
    EXPECT_EQ(Probe::destroyed, destroyedBefore + 10);
}

TEST(LuaBinding, CollectedTablesReleaseTheirObjectAndMethods) {
    Script script;
    std::weak_ptr<Probe> weak;
    {
        // The inner block ends this pointer's life, leaving the published table as the reason the
        // object stays alive.
        auto probe = std::make_shared<Probe>();
        weak = probe;
        script.publish(probe, "p");
    }
    EXPECT_FALSE(weak.expired());  // the registry keeps it while the table lives
    // A copy of the identity reaches the object while its table lives, not after.
    EXPECT_EQ(script.run("q = {__tarsel_UID = p.__tarsel_UID}; m = p.takeText; m(q, 'copy')"), "");
    // m was taken from p but called with q: the object is found by the identity in the argument,
    // not by the table the function came from.
    EXPECT_EQ(weak.lock()->text, "copy");
    // An unreachable table has its __gc run in one collection and can be freed no earlier than the
    // next.
    EXPECT_EQ(script.run("p = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_TRUE(weak.expired());
    // m and q both outlive the table, but the identity in q no longer leads to an object.
    EXPECT_EQ(script.run("m(q, 'x')"), "callback failed. UUID not found");
}

TEST(LuaBinding, RegistrationNeedsATableOnTop) {
    Script script;
    auto probe = std::make_shared<Probe>();
    try {
        tarsel::lua::runProtected(script.L, [&](lua_State* s) {
            probe->push(s, "probe");
            const int table = lua_gettop(s);
            // The index still names a valid table, yet the registration demands that this table be
            // the top of the stack.
            lua_pushnumber(s, 1);  // the table named by `index` is no longer on top
            probe->registerFunctions(s, table);
        });
        FAIL() << "no exception";
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "registerFunctions: index not a table");
        EXPECT_EQ(e.file, "tarsel/lua/LuaRegisterFunction.h");
    }
}

TEST(LuaBinding, UnownedObjectsAndUnknownStatesAreRefused) {
    Script script;
    // No shared_ptr owns this object, so it cannot hand out a shared owner for the state to keep,
    // and push throws std::bad_weak_ptr.
    Probe onStack;
    EXPECT_THROW(tarsel::lua::runProtected(script.L, [&](lua_State* s) { onStack.push(s, "probe"); }),
                 std::bad_weak_ptr);
    // Nothing has been published to this state, and the look-up of its mutex throws instead of
    // creating one.
    Script other;
    try {
        tarsel::lua::getLuaStateMutex(other.L);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no registered mutex found");
    }
    // Once an object has been published, the same look-up succeeds for this state.
    script.publish(std::make_shared<Probe>(), "p");
    auto& mutex = tarsel::lua::getLuaStateMutex(script.L);
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(LuaBinding, AnObjectIsNotEnteredFromAnotherState) {
    Script first, second;
    auto probe = std::make_shared<Probe>();
    first.publish(probe, "p");
    // A script of another state that learnt the identity must not reach the object.
    const std::string uid = probe->getUID();
    // The second state needs an object of its own, because its script has to get hold of a
    // takeText function from somewhere.
    auto other = std::make_shared<Probe>();
    second.publish(other, "o");
    EXPECT_EQ(second.run("o.takeText({__tarsel_UID = '" + uid + "'}, 'x')"),
              "callback failed, the object belongs to another lua state.");
    // Still the starting value, so the refusal came before the method was entered.
    EXPECT_EQ(probe->text, "");
    // A coroutine of the object's own state is its state.
    EXPECT_EQ(first.run("coroutine.wrap(function() p:takeText('from a coroutine') end)()"), "");
    // A coroutine has its own lua_State pointer, so the ownership check must treat it as part of
    // the state that created it.
    EXPECT_EQ(probe->text, "from a coroutine");
}

}  // namespace
