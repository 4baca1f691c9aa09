#pragma once
// Compiled expressions of stimulus filters: a stack program of one-byte
// operation codes over 32-bit values, and the filter's gathering of inputs.

#include <cstddef>
#include <cstdint>

#include "eventsys/EventHash.hpp"

namespace UCOM {
class IUnknown;
}

namespace EventSys {

namespace Internal {

union ExprValType {
    float f;
    uint32_t u;
    int32_t i;
    bool b;
};
static_assert(sizeof(ExprValType) == 4);

enum ExpressionOpCodes : uint8_t {
    kExpOpCode_Nop = 0,
    kExpOpCode_Literal = 1,
    kExpOpCode_Input = 2,
    kExpOpCode_Add = 3,
    kExpOpCode_Sub = 4,
    kExpOpCode_Mul = 5,
    kExpOpCode_Div = 6,
    kExpOpCode_Pow = 7,
    kExpOpCode_Negate = 8,
    kExpOpCode_Not = 9,
    kExpOpCode_And = 10,
    kExpOpCode_Or = 11,
    kExpOpCode_Equal = 12,
    kExpOpCode_NotEqual = 13,
    kExpOpCode_Less = 14,
    kExpOpCode_LessEqual = 15,
    kExpOpCode_Greater = 16,
    kExpOpCode_GreaterEqual = 17,
    kExpOpCode_Select = 18,
    kExpOpCode_Func1 = 19,
    kExpOpCode_Func2 = 20,
    kExpOpCode_Func3 = 21,
    kExpOpCode_Func4 = 22,
};

constexpr unsigned kExprStackDepth = 128;
constexpr unsigned kFilterInputSlots = 64;

using ExprLookup = ExprValType (*)(uint32_t name, unsigned index, const void *context,
                                   const ExprValType *inputs);

struct FuncDesc {
    uint32_t mNameHash;
    float (*mFunc)(const float *args);
};

// Tables per argument count (0 to 4), sorted by name hash.
const FuncDesc *FindFunction(unsigned arity, uint32_t nameHash);
void InitializeTables();

// Evaluates an expression of `size` bytes. A malformed expression (too few
// parameters or operands, a stack deeper than kExprStackDepth, bytes past
// `size`) or one that leaves nothing on the stack gives 0.
ExprValType EvaluateExpression(const void *expression, size_t size, ExprLookup lookup, const void *context,
                               const ExprValType *inputs);

float eval_sinf(const float *a);
float eval_cosf(const float *a);
float eval_tanf(const float *a);
float eval_asinf(const float *a);
float eval_acosf(const float *a);
float eval_atanf(const float *a);
float eval_sinhf(const float *a);
float eval_coshf(const float *a);
float eval_tanhf(const float *a);
float eval_expf(const float *a);
float eval_logf(const float *a);
float eval_log10f(const float *a);
float eval_sqrtf(const float *a);
float eval_ceilf(const float *a);
float eval_floorf(const float *a);
float eval_absf(const float *a);
float eval_roundf(const float *a);
float eval_atan2f(const float *a);
float eval_modf(const float *a);
float eval_powf(const float *a);
float eval_hypotf(const float *a);
float eval_hypot3df(const float *a);

} // namespace Internal

namespace Data {

struct Expression {
    uint32_t mNumOpCodes;
    uint32_t mNumParams;
    // mNumParams 32-bit parameters, then mNumOpCodes one-byte codes.
};
static_assert(sizeof(Expression) == 8);

struct QueryDesc {
    uint32_t mQueryName; // 0: the input is the stimulus itself
    uint32_t mInputName;
    uint32_t mIndex;
    uint32_t mCount;
    uint32_t mDataOffset;
};
static_assert(sizeof(QueryDesc) == 20);

inline uint32_t KeyOf(const QueryDesc &d) {
    return d.mInputName;
}

struct StimulusFilter {
    uint32_t mNumQueries;
    uint32_t mNumInputs;
    uint32_t mExpressionSize;
    uint32_t mPad;
    // mNumQueries QueryDesc (a breadth-first search tree by mInputName),
    // the expression, then the queries' static data.
};
static_assert(sizeof(StimulusFilter) == 16);

} // namespace Data

// Input lookup of stimulus filters: value `index` of the named input, 0 when
// the input is absent or has fewer values.
Internal::ExprValType StimulusFilterLookup(uint32_t name, unsigned index, const void *filter,
                                           const Internal::ExprValType *inputs);

// Runs a filter of `size` bytes on a stimulus: gathers the inputs through the
// queries and evaluates the expression. A filter that does not fit in its
// bytes passes the stimulus through unchanged.
uint32_t ApplyStimulusFilter(const Data::StimulusFilter *filter, size_t size, uint32_t stimulus,
                             UCOM::IUnknown *ownerA, UCOM::IUnknown *ownerB);

} // namespace EventSys
