/*
 * Works out what a stimulus becomes after a filter, by running a small stack program over query
 * results. ApplyStimulusFilter invokes the filter's queries into a zeroed array of input slots and
 * hands the slots to EvaluateExpression. That takes literals, input names and function hashes from
 * the parameter list in code order, and comes back through StimulusFilterLookup when a code asks
 * for an input. Named functions sit in one table per arity, built and sorted on first use, because
 * the lookup is a binary search.
 */
#include "eventsys/EventExpression.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Nokra/bDebug.hpp"
#include "eventsys/BTree.hpp"
#include "Generated/QueryDefs.hpp"

namespace EventSys {
namespace Internal {

// This and the functions below take their arguments as an array in push order, so that one, two or
// three arguments fit the single pointer type in FuncDesc.
float eval_sinf(const float *a) {
    return std::sin(a[0]);
}
float eval_cosf(const float *a) {
    return std::cos(a[0]);
}
float eval_tanf(const float *a) {
    return std::tan(a[0]);
}
float eval_asinf(const float *a) {
    return std::asin(a[0]);
}
float eval_acosf(const float *a) {
    return std::acos(a[0]);
}
float eval_atanf(const float *a) {
    return std::atan(a[0]);
}
float eval_sinhf(const float *a) {
    return std::sinh(a[0]);
}
float eval_coshf(const float *a) {
    return std::cosh(a[0]);
}
float eval_tanhf(const float *a) {
    return std::tanh(a[0]);
}
float eval_expf(const float *a) {
    return std::exp(a[0]);
}
float eval_logf(const float *a) {
    return std::log(a[0]);
}
float eval_log10f(const float *a) {
    return std::log10(a[0]);
}
float eval_sqrtf(const float *a) {
    return std::sqrt(a[0]);
}
float eval_ceilf(const float *a) {
    return std::ceil(a[0]);
}
float eval_floorf(const float *a) {
    return std::floor(a[0]);
}
float eval_absf(const float *a) {
    return std::fabs(a[0]);
}
float eval_roundf(const float *a) {
    return a[0] >= 0.0f ? std::floor(a[0] + 0.5f) : std::floor(a[0] - 0.5f);
}
float eval_atan2f(const float *a) {
    return std::atan2(a[0], a[1]);
}
// The result has the sign of the first argument: -5 and 3 give -2.
float eval_modf(const float *a) {
    return std::fmod(a[0], a[1]);
}
float eval_powf(const float *a) {
    return std::pow(a[0], a[1]);
}
float eval_hypotf(const float *a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1]);
}
float eval_hypot3df(const float *a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

namespace {

// Fixed tables: evaluation allocates nothing.
constexpr unsigned kMaxFuncsPerArity = 24;
struct FuncTable {
    FuncDesc mEntries[kMaxFuncsPerArity];
    unsigned mCount;
};
FuncTable gFunctions[5];
bool gTablesReady = false;

// Stores the hash of the name, which is what an expression carries. Past the table's capacity a
// function is dropped, and expressions naming it get 0.
void Add(unsigned arity, const char *name, float (*f)(const float *)) {
    FuncTable &t = gFunctions[arity];
    if (t.mCount < kMaxFuncsPerArity)
        t.mEntries[t.mCount++] = FuncDesc{Hash32(name).Value, f};
}

ExprValType FromFloat(float f) {
    ExprValType v;
    v.f = f;
    return v;
}

// Truth is a float, 1 or 0, so a comparison can feed arithmetic: (3 < 5) * 4 gives 4.
ExprValType FromBool(bool b) {
    return FromFloat(b ? 1.0f : 0.0f);
}

} // namespace

void InitializeTables() {
    if (gTablesReady)
        return;
    Add(1, "sin", eval_sinf);
    Add(1, "cos", eval_cosf);
    Add(1, "tan", eval_tanf);
    Add(1, "asin", eval_asinf);
    Add(1, "acos", eval_acosf);
    Add(1, "atan", eval_atanf);
    Add(1, "sinh", eval_sinhf);
    Add(1, "cosh", eval_coshf);
    Add(1, "tanh", eval_tanhf);
    Add(1, "exp", eval_expf);
    Add(1, "log", eval_logf);
    Add(1, "log10", eval_log10f);
    Add(1, "sqrt", eval_sqrtf);
    Add(1, "ceil", eval_ceilf);
    Add(1, "floor", eval_floorf);
    Add(1, "abs", eval_absf);
    Add(1, "round", eval_roundf);
    Add(2, "atan2", eval_atan2f);
    Add(2, "mod", eval_modf);
    Add(2, "pow", eval_powf);
    Add(2, "hypot", eval_hypotf);
    Add(3, "hypot3d", eval_hypot3df);
    for (FuncTable &t : gFunctions)
        std::sort(t.mEntries, t.mEntries + t.mCount,
                  [](const FuncDesc &a, const FuncDesc &b) { return a.mNameHash < b.mNameHash; });
    gTablesReady = true;
}

// Names are looked up per arity: pow is found with 2 and gives null with 1. A null result is no
// error to the evaluator, which uses 0.
const FuncDesc *FindFunction(unsigned arity, uint32_t nameHash) {
    if (arity >= 5)
        return nullptr;
    InitializeTables();
    const FuncTable &t = gFunctions[arity];
    const FuncDesc *end = t.mEntries + t.mCount;
    const FuncDesc *it = std::lower_bound(t.mEntries, end, nameHash,
                                          [](const FuncDesc &d, uint32_t key) { return d.mNameHash < key; });
    return it != end && it->mNameHash == nameHash ? it : nullptr;
}

// Returns the top of the stack after the last code, holding raw bits or a float depending on the
// code that produced it. Too few operands, too few parameters or a full stack end the run with 0.
ExprValType EvaluateExpression(const void *expression, size_t size, ExprLookup lookup, const void *context,
                               const ExprValType *inputs) {
    InitializeTables();
    ExprValType zero;
    zero.u = 0;
    if (!expression || size < sizeof(Data::Expression))
        return zero;
    const Data::Expression *e = static_cast<const Data::Expression *>(expression);
    // Parameters and codes must lie within the expression's bytes.
    uint64_t need = sizeof(Data::Expression) + uint64_t(e->mNumParams) * 4u + e->mNumOpCodes;
    // Three parameters and five codes need 17 bytes after the header. The sum is 64-bit so that
    // large counts cannot wrap below size.
    if (!bAssert(need <= size))
        return zero;
    const uint8_t *base = static_cast<const uint8_t *>(expression) + sizeof(Data::Expression);
    const uint8_t *codes = base + size_t(e->mNumParams) * 4u;

    ExprValType stack[kExprStackDepth];
    unsigned sp = 0;
    uint32_t param = 0;

    // All codes draw on one parameter list in order, so a code that failed to take its own would
    // shift those of every later one.
    auto nextParam = [&](uint32_t &out) {
        if (param >= e->mNumParams)
            return false;
        std::memcpy(&out, base + size_t(param) * 4u, 4);
        ++param;
        return true;
    };

    for (uint32_t pc = 0; pc < e->mNumOpCodes; ++pc) {
        uint8_t op = codes[pc];
        // Operands each operation takes from the stack and whether it pushes.
        unsigned pops = 0;
        switch (op) {
        case kExpOpCode_Nop:
            continue;
        case kExpOpCode_Literal:
        case kExpOpCode_Input:
            pops = 0;
            break;
        case kExpOpCode_Negate:
        case kExpOpCode_Not:
        case kExpOpCode_Func1:
            pops = 1;
            break;
        case kExpOpCode_Select:
        case kExpOpCode_Func3:
            pops = 3;
            break;
        case kExpOpCode_Func4:
            pops = 4;
            break;
        default:
            if (op > kExpOpCode_Func4)
                continue; // unknown codes are skipped
            pops = 2;
            break;
        }
        if (!bAssert(sp >= pops))
            return zero;
        // Only a code that pops nothing can deepen the stack; the rest put one result where at
        // least one operand was.
        if (pops == 0 && !bAssert(sp < kExprStackDepth))
            return zero;
        // args points at the deepest operand. For 7, 2, Sub, a is 7 and b is 2, giving 5; a
        // one-operand code finds its operand in b.
        ExprValType *args = stack + (sp - pops);
        float a = pops >= 2 ? args[pops - 2].f : 0.0f;
        float b = pops >= 1 ? args[pops - 1].f : 0.0f;
        ExprValType r;
        uint32_t p = 0;
        switch (op) {
        case kExpOpCode_Literal:
            if (!bAssert(nextParam(p)))
                return zero;
            // Kept as bits, not converted, so a literal may be an integer such as a stimulus as
            // well as a float.
            r.u = p;
            break;
        case kExpOpCode_Input:
            if (!bAssert(nextParam(p)))
                return zero;
            r = lookup ? lookup(p, 0, context, inputs) : zero;
            break;
        case kExpOpCode_Add:
            r = FromFloat(a + b);
            break;
        case kExpOpCode_Sub:
            r = FromFloat(a - b);
            break;
        case kExpOpCode_Mul:
            r = FromFloat(a * b);
            break;
        case kExpOpCode_Div:
            r = FromFloat(a / b);
            break;
        case kExpOpCode_Pow:
            r = FromFloat(std::pow(a, b));
            break;
        case kExpOpCode_Negate:
            r = FromFloat(-b);
            break;
        case kExpOpCode_Not:
            r = FromBool(b == 0.0f);
            break;
        case kExpOpCode_And:
            r = FromBool(a != 0.0f && b != 0.0f);
            break;
        case kExpOpCode_Or:
            r = FromBool(a != 0.0f || b != 0.0f);
            break;
        case kExpOpCode_Equal:
            r = FromBool(a == b);
            break;
        case kExpOpCode_NotEqual:
            // True when either side is NaN, as Equal is false then.
            r = FromBool(!(a == b));
            break;
        case kExpOpCode_Less:
            r = FromBool(a < b);
            break;
        case kExpOpCode_LessEqual:
            r = FromBool(a <= b);
            break;
        case kExpOpCode_Greater:
            r = FromBool(a > b);
            break;
        case kExpOpCode_GreaterEqual:
            r = FromBool(a >= b);
            break;
        case kExpOpCode_Select:
            // Pushed as condition, value if true, value if false: 0, 5, 9 gives 9. The chosen
            // value is copied whole, so integer bits survive.
            r = args[0].f != 0.0f ? args[1] : args[2];
            break;
        default: {
            // Func1 to Func4: arguments in push order.
            if (!bAssert(nextParam(p)))
                return zero;
            float fa[4] = {0, 0, 0, 0};
            for (unsigned i = 0; i < pops; ++i)
                fa[i] = args[i].f;
            const FuncDesc *fd = FindFunction(pops, p);
            // A function that its arity does not know gives 0.
            r = fd ? FromFloat(fd->mFunc(fa)) : zero;
            break;
        }
        }
        sp -= pops;
        stack[sp++] = r;
    }
    return sp > 0 ? stack[sp - 1] : zero;
}

} // namespace Internal

using Internal::ExprValType;

// Descriptors must be in the breadth-first order that BTree::Search walks. With mIndex 3, index 1
// reads inputs[4]; an unknown name, or an index not below mCount, reads as 0.
Internal::ExprValType StimulusFilterLookup(uint32_t name, unsigned index, const void *filter,
                                           const ExprValType *inputs) {
    ExprValType zero;
    zero.u = 0;
    const Data::StimulusFilter *f = static_cast<const Data::StimulusFilter *>(filter);
    if (!f || !inputs)
        return zero;
    const Data::QueryDesc *descs = reinterpret_cast<const Data::QueryDesc *>(f + 1);
    unsigned k = BTree::Search(f->mNumQueries, descs, name);
    if (k >= f->mNumQueries || descs[k].mInputName != name)
        return zero;
    const Data::QueryDesc &d = descs[k];
    if (index >= d.mCount || uint64_t(d.mIndex) + index >= Internal::kFilterInputSlots)
        return zero;
    return inputs[d.mIndex + index];
}

// Without a filter, or with one too short for its own counts, the stimulus passes through
// unchanged; otherwise the expression's result replaces it.
uint32_t ApplyStimulusFilter(const Data::StimulusFilter *filter, size_t size, uint32_t stimulus,
                             UCOM::IUnknown *ownerA, UCOM::IUnknown *ownerB) {
    if (!filter)
        return stimulus;
    if (!bAssert(size >= sizeof(Data::StimulusFilter)))
        return stimulus;
    uint64_t descBytes = uint64_t(filter->mNumQueries) * sizeof(Data::QueryDesc);
    uint64_t exprAt = sizeof(Data::StimulusFilter) + descBytes;
    uint64_t dataAt = exprAt + filter->mExpressionSize;
    if (!bAssert(dataAt <= size))
        return stimulus;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(filter);
    const Data::QueryDesc *descs = reinterpret_cast<const Data::QueryDesc *>(filter + 1);

    ExprValType inputs[Internal::kFilterInputSlots];
    // A query skipped below leaves its slots at 0, which is what the expression then reads.
    std::memset(inputs, 0, sizeof(inputs));
    for (uint32_t i = 0; i < filter->mNumQueries; ++i) {
        const Data::QueryDesc &d = descs[i];
        if (d.mQueryName != 0) {
            // A query writes its slots whatever it is told, so it needs at least
            // one, and they must lie in the input slots.
            if (d.mCount == 0 || !bAssert(uint64_t(d.mIndex) + d.mCount <= Internal::kFilterInputSlots))
                continue;
            const void *staticData = nullptr;
            unsigned staticSize = 0;
            // The size handed over runs to the end of the filter, not to the end of this query's
            // own data. An offset at or past the end gives null and 0.
            if (dataAt + d.mDataOffset < size) {
                staticData = bytes + dataAt + d.mDataOffset;
                staticSize = static_cast<unsigned>(size - (dataAt + d.mDataOffset));
            }
            Query::Invoke(d.mQueryName, ownerA, ownerB, staticData, staticSize, inputs + d.mIndex);
        } else if (bAssert(i < Internal::kFilterInputSlots)) {
            // An entry without a query name receives the stimulus, as bits, in the slot of its own
            // position.
            inputs[i].u = stimulus;
        }
    }
    // The filter is passed as context because the lookup needs its descriptors. A failed
    // evaluation gives 0 here, not the original stimulus.
    ExprValType r = Internal::EvaluateExpression(bytes + exprAt, filter->mExpressionSize,
                                                 StimulusFilterLookup, filter, inputs);
    return r.u;
}

} // namespace EventSys
