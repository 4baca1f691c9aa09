/*
 * Builds expressions and stimulus filters as byte images in memory and runs them through the
 * evaluator, comparing results as floats or as raw bits. Expr gathers parameters and codes through
 * chained calls and lays them out behind a header; Filter puts descriptors in front of such an
 * image, and Apply runs the whole on a stimulus. The tests that use the simulation time restart
 * the global simulation first, because the value they expect depends on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventExpression.hpp"
#include "Generated/QueryDefs.hpp"

namespace {

using namespace EventSys;
using namespace EventSys::Internal;

// Gives the bit pattern of a float, not its converted value: F(9) is 0x41100000. Copying bytes
// avoids reading a float through an integer pointer, which the language leaves undefined.
uint32_t F(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Builds an expression image: header, parameters, codes.
struct Expr {
    // Codes that need a parameter take the next one in turn, so both lists must grow in the same
    // order. Lit(5).Lit(2).Op(kExpOpCode_Sub) holds 5 and 2 here and three codes below.
    std::vector<uint32_t> params;
    std::vector<uint8_t> codes;

    Expr &Lit(float f) {
        params.push_back(F(f));
        codes.push_back(kExpOpCode_Literal);
        return *this;
    }
    Expr &Raw(uint32_t u) {
        params.push_back(u);
        codes.push_back(kExpOpCode_Literal);
        return *this;
    }
    Expr &Input(const char *name) {
        params.push_back(Hash32(name).Value);
        codes.push_back(kExpOpCode_Input);
        return *this;
    }
    Expr &Op(uint8_t op) {
        codes.push_back(op);
        return *this;
    }
    Expr &Func(uint8_t op, const char *name) {
        params.push_back(Hash32(name).Value);
        codes.push_back(op);
        return *this;
    }
    // The image is the code count, the parameter count, the parameters at four bytes each, then
    // the codes at one byte each. Expr().Lit(1) gives 8 + 4 + 1 = 13 bytes.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b(8 + params.size() * 4 + codes.size());
        uint32_t head[2] = {static_cast<uint32_t>(codes.size()), static_cast<uint32_t>(params.size())};
        std::memcpy(b.data(), head, 8);
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (!params.empty())
            std::memcpy(b.data() + 8, params.data(), params.size() * 4);
        if (!codes.empty())
            std::memcpy(b.data() + 8 + params.size() * 4, codes.data(), codes.size());
        return b;
    }
    ExprValType Eval(ExprLookup lookup = nullptr, const void *ctx = nullptr,
                     const ExprValType *in = nullptr) const {
        std::vector<uint8_t> b = Bytes();
        return EvaluateExpression(b.data(), b.size(), lookup, ctx, in);
    }
    float EvalF() const { return Eval().f; }
};

// Operands are pushed left to right: 5 then 2 under Sub gives 3, not -3.
TEST(EventExpression, Arithmetic) {
    EXPECT_EQ(Expr().Lit(2).Lit(3).Op(kExpOpCode_Pow).EvalF(), 8.0f);
    EXPECT_EQ(Expr().Lit(5).Lit(2).Op(kExpOpCode_Sub).EvalF(), 3.0f);
    EXPECT_EQ(Expr().Lit(6).Lit(4).Op(kExpOpCode_Div).EvalF(), 1.5f);
    EXPECT_EQ(Expr().Lit(6).Lit(4).Op(kExpOpCode_Mul).EvalF(), 24.0f);
    EXPECT_EQ(Expr().Lit(6).Lit(4).Op(kExpOpCode_Add).EvalF(), 10.0f);
    EXPECT_EQ(Expr().Lit(6).Op(kExpOpCode_Negate).EvalF(), -6.0f);
}

TEST(EventExpression, LogicAndComparisons) {
    struct {
        uint8_t op;
        float a, b, want;
    } cases[] = {
        {kExpOpCode_And, 1, 2, 1},          {kExpOpCode_And, 1, 0, 0},          {kExpOpCode_Or, 0, 0, 0},
        {kExpOpCode_Or, 0, 3, 1},           {kExpOpCode_Equal, 2, 2, 1},        {kExpOpCode_Equal, 2, 3, 0},
        {kExpOpCode_NotEqual, 2, 2, 0},     {kExpOpCode_NotEqual, 2, 3, 1},     {kExpOpCode_Less, 1, 2, 1},
        {kExpOpCode_Less, 2, 2, 0},         {kExpOpCode_LessEqual, 2, 2, 1},    {kExpOpCode_Greater, 3, 2, 1},
        {kExpOpCode_GreaterEqual, 2, 3, 0}, {kExpOpCode_Equal, 0.0f, -0.0f, 1},
    };
    // And treats its operands as truth values, not as bits: 1 and 2 give 1, though their bitwise
    // combination would be 0.
    for (const auto &c : cases)
        EXPECT_EQ(Expr().Lit(c.a).Lit(c.b).Op(c.op).EvalF(), c.want) << int(c.op) << " " << c.a << " " << c.b;
    EXPECT_EQ(Expr().Lit(0).Op(kExpOpCode_Not).EvalF(), 1.0f);
    EXPECT_EQ(Expr().Lit(-0.0f).Op(kExpOpCode_Not).EvalF(), 1.0f);
    EXPECT_EQ(Expr().Lit(4).Op(kExpOpCode_Not).EvalF(), 0.0f);
    // A hash whose pattern is a NaN is unequal to itself.
    EXPECT_EQ(Expr().Raw(0x7FC00001u).Raw(0x7FC00001u).Op(kExpOpCode_Equal).EvalF(), 0.0f);
    EXPECT_EQ(Expr().Raw(0x7FC00001u).Raw(0x7FC00001u).Op(kExpOpCode_NotEqual).EvalF(), 1.0f);
}

// Select takes the condition first, then the value for non-zero, then the value for zero. The
// chosen one is compared as bits because it may be a hash that must come through unchanged.
TEST(EventExpression, SelectKeepsRawBits) {
    Expr yes = Expr().Lit(1).Raw(0xAAAA0001u).Raw(0xBBBB0002u).Op(kExpOpCode_Select);
    Expr no = Expr().Lit(0).Raw(0xAAAA0001u).Raw(0xBBBB0002u).Op(kExpOpCode_Select);
    EXPECT_EQ(yes.Eval().u, 0xAAAA0001u);
    EXPECT_EQ(no.Eval().u, 0xBBBB0002u);
}

TEST(EventExpression, Functions) {
    struct {
        // Negative values do not follow std::round: -2.4 is expected to give -3, where std::round
        // gives -2.
        float x, want;
    } rounds[] = {{2.5f, 3}, {2.4f, 2}, {-2.5f, -3}, {-2.4f, -3}, {0, 0}};
    for (const auto &r : rounds)
        EXPECT_EQ(Expr().Lit(r.x).Func(kExpOpCode_Func1, "round").EvalF(), r.want) << r.x;
    EXPECT_EQ(Expr().Lit(9).Func(kExpOpCode_Func1, "sqrt").EvalF(), 3.0f);
    EXPECT_EQ(Expr().Lit(-2).Func(kExpOpCode_Func1, "abs").EvalF(), 2.0f);
    EXPECT_EQ(Expr().Lit(1.5f).Func(kExpOpCode_Func1, "floor").EvalF(), 1.0f);
    EXPECT_EQ(Expr().Lit(7).Lit(3).Func(kExpOpCode_Func2, "mod").EvalF(), 1.0f);
    EXPECT_FLOAT_EQ(Expr().Lit(1).Lit(0).Func(kExpOpCode_Func2, "atan2").EvalF(), 1.5707964f);
    EXPECT_EQ(Expr().Lit(3).Lit(4).Func(kExpOpCode_Func2, "hypot").EvalF(), 5.0f);
    EXPECT_EQ(Expr().Lit(2).Lit(3).Lit(6).Func(kExpOpCode_Func3, "hypot3d").EvalF(), 7.0f);
    // A name that the arity's table does not hold gives 0, as does any Func4.
    EXPECT_EQ(Expr().Lit(3).Lit(4).Func(kExpOpCode_Func2, "sqrt").EvalF(), 0.0f);
    EXPECT_EQ(Expr().Lit(1).Lit(2).Lit(3).Lit(4).Func(kExpOpCode_Func4, "hypot").EvalF(), 0.0f);
    EXPECT_NE(FindFunction(1, Hash32("log10").Value), nullptr);
    EXPECT_EQ(FindFunction(0, Hash32("sin").Value), nullptr);
}

TEST(EventExpression, MalformedExpressionsGiveZero) {
    EXPECT_EQ(Expr().Eval().u, 0u); // no codes
    EXPECT_EQ(Expr().Op(kExpOpCode_Nop).Eval().u, 0u);
    EXPECT_EQ(Expr().Lit(1).Op(kExpOpCode_Add).Eval().u, 0u); // too few operands
    // Two literal codes share one parameter. The header counts match the bytes, so the shortage
    // shows only when the second code asks for its value.
    Expr tooFewParams = Expr().Lit(1);
    tooFewParams.codes.push_back(kExpOpCode_Literal);
    EXPECT_EQ(tooFewParams.Eval().u, 0u);
    // Deeper than the value stack.
    Expr deep;
    for (int i = 0; i < 200; ++i)
        deep.Lit(1);
    EXPECT_EQ(deep.Eval().u, 0u);
    Expr fits;
    for (int i = 0; i < 128; ++i)
        fits.Lit(float(i));
    // 128 values fit, and the result is the one pushed last.
    EXPECT_EQ(fits.EvalF(), 127.0f);
    // Counts that claim more bytes than there are.
    std::vector<uint8_t> b = Expr().Lit(1).Bytes();
    // The 13-byte image loses its only code here; in the next check, four bytes do not even hold
    // the eight-byte header.
    EXPECT_EQ(EvaluateExpression(b.data(), b.size() - 1, nullptr, nullptr, nullptr).u, 0u);
    EXPECT_EQ(EvaluateExpression(b.data(), 4, nullptr, nullptr, nullptr).u, 0u);
    // Unknown codes are skipped.
    EXPECT_EQ(Expr().Lit(5).Op(23).Op(200).EvalF(), 5.0f);
}

// A filter image: header, descriptors (already in tree order), expression.
std::vector<uint8_t> Filter(std::initializer_list<Data::QueryDesc> descs, const Expr &e) {
    std::vector<uint8_t> expr = e.Bytes();
    Data::StimulusFilter head{static_cast<uint32_t>(descs.size()), 0, static_cast<uint32_t>(expr.size()), 0};
    std::vector<uint8_t> b(sizeof(head) + descs.size() * sizeof(Data::QueryDesc) + expr.size());
    std::memcpy(b.data(), &head, sizeof(head));
    size_t at = sizeof(head);
    for (const Data::QueryDesc &d : descs) {
        std::memcpy(b.data() + at, &d, sizeof(d));
        at += sizeof(d);
    }
    std::memcpy(b.data() + at, expr.data(), expr.size());
    return b;
}

// The filter is read in place from the vector, and the true size goes along so that the counts in
// its header can be checked against it.
uint32_t Apply(const std::vector<uint8_t> &f, uint32_t stimulus) {
    return ApplyStimulusFilter(reinterpret_cast<const Data::StimulusFilter *>(f.data()), f.size(), stimulus,
                               nullptr, nullptr);
}

TEST(EventExpression, FilterPassesStimulusThrough) {
    uint32_t stim = Hash32("create").Value;
    auto f = Filter({{0, Hash32("stim").Value, 0, 1, 0}}, Expr().Input("stim"));
    EXPECT_EQ(Apply(f, stim), stim);
    // Without a filter the stimulus stays.
    EXPECT_EQ(ApplyStimulusFilter(nullptr, 0, stim, nullptr, nullptr), stim);
}

TEST(EventExpression, FilterChoosesByQuery) {
    Sim::Shutdown();
    Sim::Init(UCrc32(1u), false); // simulation time 0
    // Root "time" from the query into slot 5; the stimulus goes to the slot of
    // its descriptor's position, which the data names as its index.
    uint32_t time = Hash32("time").Value, stim = Hash32("stim").Value;
    Data::QueryDesc root{Hash32("QSimTime").Value, time, 5, 1, 0};
    // Children are found by position, with the left one at 1 and the right one at 2. A larger key
    // than the root's belongs on the right, so position 1 then needs a filler.
    bool right = stim > time;
    // Key 0 sorts before the root, as the left position requires, and a slot count of 0 keeps the
    // filler from supplying a value.
    Data::QueryDesc filler{0, right ? 0u : 0xFFFFFFFFu, 63, 0, 0};
    Data::QueryDesc child{0, stim, right ? 2u : 1u, 1, 0};
    auto make = [&](uint8_t cmp) {
        // At time 0, Less makes the condition 0 < 0.5 true and selects 0x1234; Greater makes it
        // false and the stimulus comes back.
        Expr e = Expr().Input("time").Lit(0.5f).Op(cmp).Raw(0x1234u).Input("stim").Op(kExpOpCode_Select);
        return right ? Filter({root, filler, child}, e) : Filter({root, child}, e);
    };
    uint32_t in = Hash32("go").Value;
    EXPECT_EQ(Apply(make(kExpOpCode_Less), in), 0x1234u);
    EXPECT_EQ(Apply(make(kExpOpCode_Greater), in), in);
    Sim::Shutdown();
}

TEST(EventExpression, LookupOfAbsentOrEmptyInputsReadsZero) {
    auto f = Filter({{0, Hash32("a").Value, 0, 0, 0}}, Expr().Input("a"));
    const auto *filter = reinterpret_cast<const Data::StimulusFilter *>(f.data());
    ExprValType inputs[kFilterInputSlots];
    // A slot read by mistake would show 77, so a result of 0 proves that the lookup refused.
    for (auto &v : inputs)
        v.u = 77;
    EXPECT_EQ(StimulusFilterLookup(Hash32("a").Value, 0, filter, inputs).u, 0u); // count 0
    EXPECT_EQ(StimulusFilterLookup(Hash32("b").Value, 0, filter, inputs).u, 0u); // absent
    // Slots beyond the 64 are never read.
    auto g = Filter({{0, Hash32("a").Value, 63, 4, 0}}, Expr());
    const auto *big = reinterpret_cast<const Data::StimulusFilter *>(g.data());
    // The descriptor claims slots 63 to 66. Offset 0 reads slot 63, while offset 1 would be slot
    // 64, past the array, and gives 0.
    EXPECT_EQ(StimulusFilterLookup(Hash32("a").Value, 0, big, inputs).u, 77u);
    EXPECT_EQ(StimulusFilterLookup(Hash32("a").Value, 1, big, inputs).u, 0u);
}

TEST(EventExpression, TruncatedFilterLeavesStimulus) {
    auto f = Filter({{0, Hash32("s").Value, 0, 1, 0}}, Expr().Lit(9));
    std::vector<uint8_t> cut(f.begin(), f.begin() + 20);
    EXPECT_EQ(Apply(cut, 5u), 5u);
    EXPECT_EQ(Apply(f, 5u), F(9));
}

TEST(EventExpression, QueryRegistry) {
    EventTest::Start();
    Sim::Shutdown();
    // The front end's activity keeps the simulation active from its second tick, so ticks advance time.
    Sim::Init(UCrc32("FESimActivity"), false);
    Sim::Internal::Frame frame{};
    for (int i = 0; i < 4; ++i)
        Sim::Internal::Tick(frame);
    EventSys::ClearQueues(-1);
    // A time above zero is needed below: with 0, a query that wrote plain zeros would pass.
    ASSERT_GT(Sim::GetTime(), 0.0f);
    const unsigned kSimTime = 0xBF50744Eu;
    EXPECT_EQ(Hash32("QSimTime").Value, kSimTime);
    ASSERT_NE(Query::LookupQueryFunc(kSimTime), nullptr);
    EXPECT_EQ(Query::LookupQueryFunc(Hash32("QNothing").Value), nullptr);
    EXPECT_EQ(Query::LookupQueryFunc(0), nullptr);
    // Any other id, 0 included, answers false and leaves the result alone.
    for (unsigned id : {0u, Hash32("QNothing").Value, kSimTime + 1}) {
        uint32_t out[2] = {123, 456};
        EXPECT_FALSE(Query::Invoke(id, nullptr, nullptr, nullptr, 4, out)) << id;
        EXPECT_EQ(out[0], 123u);
    }
    // The time whatever the size argument says.
    for (unsigned size : {0u, 4u, 100u}) {
        // The second word guards the end: the query writes four bytes even when told the size is
        // 100.
        uint32_t out[2] = {123, 456};
        EXPECT_TRUE(Query::Invoke(kSimTime, nullptr, nullptr, nullptr, size, out)) << size;
        EXPECT_EQ(out[0], F(Sim::GetTime()));
        EXPECT_EQ(out[1], 456u);
    }
    // Resolving a record of the query changes nothing; other ids find no resolver.
    uint32_t record[2] = {kSimTime, 0x5555u};
    EXPECT_TRUE(Query::ResolveStaticData(record, nullptr));
    EXPECT_EQ(record[0], kSimTime);
    EXPECT_EQ(record[1], 0x5555u);
    uint32_t unknown[1] = {Hash32("QNothing").Value};
    EXPECT_FALSE(Query::ResolveStaticData(unknown, nullptr));
    EXPECT_FALSE(Query::ResolveStaticData(nullptr, nullptr));
    Sim::Shutdown();
}

TEST(EventExpression, QueryWithoutSlotsIsNotRun) {
    Sim::Shutdown();
    Sim::Init(UCrc32(1u), false); // simulation time 0: the query would write 0
    uint32_t stim = Hash32("stim").Value, time = Hash32("time").Value;
    // With this order the root and its left child fill positions 0 and 1 and no filler is needed.
    // If the hashes sorted the other way, the image below would break the tree order.
    ASSERT_LT(time, stim); // the query's descriptor is the root's left child
    // The stimulus lands in slot 0; a query told to write no slot must not
    // overwrite it, though its first slot is slot 0 too.
    Data::QueryDesc root{0, stim, 0, 1, 0};
    Data::QueryDesc none{Hash32("QSimTime").Value, time, 0, 0, 0};
    auto f = Filter({root, none}, Expr().Input("stim"));
    // Had the query run, slot 0 would hold 0 and that would come back instead of 0x1234.
    EXPECT_EQ(Apply(f, 0x1234u), 0x1234u);
    Sim::Shutdown();
}

} // namespace
