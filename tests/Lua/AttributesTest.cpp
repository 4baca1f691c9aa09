// Gameplay objects' attributes from scripts: values by type, array values,
// references and named connections as objects, identity, and assignments
// that change nothing.

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Lua/Core/LuaAttributes.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "ScriptTestSupport.hpp"
#include "Support/GameplaySupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ScriptTest;

// The tests load these four objects and read their attributes from Lua, both through the C
// interface and through small assembled functions. The fixture starts the event system, the
// gameplay data, the Lua runtime and the attribute accessors in that order, and the tests then
// push objects and index them. Field and Index each leave just the value read on the stack, so
// reads can be chained or used as call arguments. Object gives the C++ side of the comparison.
const char *kObjects = R"(
collection gameplay act parent activity
Name act
CollectionName activities/act
Template 0
TemplateBinding 1
Children st1
message_id 0xFFFFFFFF
collection gameplay act2 parent act
Name act2
collection gameplay st1 parent state
Name initial
CollectionName activities/act/st1
Template 0
TemplateBinding 3
collection gameplay gate parent trigger
Name gate
CollectionName triggers/gate
Template 0
TemplateBinding 6
Rotation 90
TargetActivity act
Checkpoint st1 act
)";

// a == b, through the values' "__eq".
const char *kEqual = R"(function
  params 2
  EQ 1 0 1
  JMP +2
  LOADBOOL 2 0 0
  RETURN 2 2
  LOADBOOL 2 1 0
  RETURN 2 2
end
)";

// Each step of SetUp needs the one before it: the state exists only after LuaRuntime::Init, and
// the accessors are bound into that state. TearDown goes the other way, so the attributes are shut
// down while the runtime still exists. The event queues are cleared last, so that no event carries
// over into the next test.
struct Attributes : ::testing::Test {
    std::unique_ptr<GameplayTest::GameplayData> data;
    lua_State *L = nullptr;
    void SetUp() override {
        EventTest::Start();
        data = std::make_unique<GameplayTest::GameplayData>(kObjects);
        data->Manager().BeginGameplay();
        LuaRuntime::Init(0x40000);
        L = LuaRuntimeBase::mObj->GetState();
        LuaAttributes::Init();
        LuaAttributes::fObj->BindAccessors(L);
    }
    void TearDown() override {
        LuaAttributes::Shutdown();
        LuaRuntime::Shutdown();
        data.reset();
        EventSys::ClearQueues(-1);
    }
    // A missing object is recorded as a failure, but null is still returned and the test runs on.
    GRuntimeInstance *Object(const char *name) {
        GRuntimeInstance *o = data->Object(name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // object.field through the metatable, left on the stack.
    void Field(const char *object, const char *field) {
        // lua_gettable replaces the name with the value. The insert then moves the value under the
        // object and the pop drops the object, so the stack grows by exactly one.
        LuaBind::PushObject(L, Object(object));
        lua_pushstring(L, field);
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
    }
    // (value on top)[key]
    void Index(const std::function<void()> &key) {
        // The key function must push exactly one value, since the table is expected right below
        // it. The value read then takes the table's place.
        key();
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
    }
    std::string Text(int idx = -1) { return luasm::ValueText(L, idx); }
};

TEST_F(Attributes, ValuesReadAsTheirTypesSay) {
    const struct {
        const char *object, *field, *text;
    } cases[] = {
        {"act", "Name", "act"},
        {"act", "TemplateBinding", "1"},
        {"act", "Template", "false"},
        {"gate", "Rotation", "90"},
        {"act", "Missing", "nil"},
        // A type without a push function reads as nil.
        {"gate", "Position", "nil"},
    };
    for (const auto &c : cases) {
        Field(c.object, c.field);
        EXPECT_EQ(Text(), c.text) << c.object << "." << c.field;
        lua_pop(L, 1);
    }
    Field("act", "message_id");
    // A float has 24 bits of precision, so 0xFFFFFFFF (4294967295) rounds up to 2 to the 32nd. The
    // attribute is therefore read as unsigned, not as -1.
    EXPECT_EQ(lua_tonumber(L, -1), 4294967296.0f);
    lua_settop(L, 0);
}

TEST_F(Attributes, ReferencesAndConnectionsAreObjectsThatCompareEqual) {
    // The assembled function takes two arguments and returns the result of EQ as a boolean, so the
    // comparison runs as it would in a script.
    const Function equal = Asm(kEqual);
    // A reference attribute, then a child by its stripped name.
    Field("gate", "TargetActivity");
    EXPECT_EQ(LuaBind::ToObject<GRuntimeInstance>(L, -1), Object("act"));
    lua_pop(L, 1);
    Field("act", "st1");
    EXPECT_EQ(LuaBind::ToObject<GRuntimeInstance>(L, -1), Object("st1"));
    lua_pop(L, 1);
    EXPECT_EQ(Call(L, equal,
                   [&](lua_State *) {
                       Field("gate", "TargetActivity");
                       LuaBind::PushObject(L, Object("act"));
                   }),
              Results({"true"}));
    EXPECT_EQ(Call(L, equal,
                   [&](lua_State *) {
                       LuaBind::PushObject(L, Object("act"));
                       LuaBind::PushObject(L, Object("gate"));
                   }),
              Results({"false"}));
    EXPECT_TRUE(IsSameInstance(nullptr, nullptr));
    EXPECT_FALSE(IsSameInstance(Object("act"), nullptr));
    // A run-time copy has the source's parent: it is that object, either way round.
    {
        // act2 has act as its parent, so a run-time copy of act2 counts as act itself. The inner
        // block ends the copy's life before the fixture's data goes.
        GActivity copy(*Object("act2"));
        ASSERT_TRUE(copy.IsDynamic());
        EXPECT_TRUE(IsSameInstance(&copy, Object("act")));
        EXPECT_TRUE(IsSameInstance(Object("act"), &copy));
        EXPECT_FALSE(IsSameInstance(&copy, Object("gate")));
        EXPECT_EQ(Call(L, equal,
                       [&](lua_State *) {
                           // The type is given because copy is a GActivity. It has to be pushed as
                           // a GRuntimeInstance to get the same class as the object it is compared
                           // with.
                           LuaBind::PushObject<GRuntimeInstance>(L, &copy);
                           LuaBind::PushObject(L, Object("act"));
                       }),
                  Results({"true"}));
    }
}

TEST_F(Attributes, ArraysCountAndIndexFromOne) {
    Field("gate", "Checkpoint");
    ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    // An absolute index, because each lookup below pushes values and would shift a relative one.
    const int array = lua_gettop(L);
    auto at = [&](float i) {
        // Index uses up the value it reads from, so it gets a copy and the array stays for the
        // next lookup.
        lua_pushvalue(L, array);
        Index([&] { lua_pushnumber(L, i); });
        GRuntimeInstance *o = LuaBind::ToObject<GRuntimeInstance>(L, -1);
        const bool nil = lua_isnil(L, -1);
        lua_pop(L, 1);
        // An unexpected object gives "?", which keeps it apart from nil in the failure message.
        // Checkpoint lists st1 and then act, so 1 gives "st1", and 2.7 is cut to 2 and gives
        // "act".
        return nil ? std::string("nil") : o == Object("st1") ? "st1" : o == Object("act") ? "act" : "?";
    };
    EXPECT_EQ(at(1), "st1");
    EXPECT_EQ(at(2.7f), "act"); // truncated
    EXPECT_EQ(at(0), "nil");
    EXPECT_EQ(at(3), "nil"); // past the end: no connection there
    lua_pushvalue(L, array);
    Index([&] { lua_pushstring(L, "Count"); });
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_pop(L, 1);
    lua_pushvalue(L, array);
    Index([&] { lua_pushstring(L, "Other"); });
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
    // Two reads of the same array compare equal.
    EXPECT_EQ(Call(L, Asm(kEqual),
                   [&](lua_State *) {
                       // Each read leaves one value, and together they are the two arguments of
                       // the comparison.
                       Field("gate", "Checkpoint");
                       Field("gate", "Checkpoint");
                   }),
              Results({"true"}));
}

TEST_F(Attributes, AssignmentsChangeNothingAndOtherValuesAreRefused) {
    // gate.Rotation = 5 raises nothing and leaves the value.
    const Function assign =
        Asm("function\n params 1\n const \"Rotation\"\n const 5\n SETTABLE 0 K0 K1\nend\n");
    EXPECT_EQ(Call(L, assign, [&](lua_State *) { LuaBind::PushObject(L, Object("gate")); }), Results({}));
    Field("gate", "Rotation");
    // The value still reads 90, so the assignment was ignored and did not merely fail to raise an
    // error.
    EXPECT_EQ(lua_tonumber(L, -1), 90);
    lua_settop(L, 0);
    // The metatable's functions called on something else.
    for (const char *meta : {"GRuntimeInstance", "LuaAttribArrayInfo"}) {
        luaL_getmetatable(L, meta);
        lua_pushstring(L, "__index");
        // The function is fetched raw from the metatable so that it can be called with a receiver
        // of the test's choosing.
        lua_rawget(L, -2);
        lua_insert(L, -2);
        lua_pop(L, 1);
        ASSERT_EQ(lua_type(L, -1), LUA_TFUNCTION) << meta;
        // A plain table takes the receiver's place. The call must fail with an error that names
        // the expected class.
        lua_newtable(L);
        lua_pushstring(L, "Name");
        EXPECT_NE(lua_pcall(L, 2, 1, 0), 0) << meta;
        EXPECT_NE(Text().find(std::string(meta) + " expected"), std::string::npos) << Text();
        lua_settop(L, 0);
    }
}

} // namespace
