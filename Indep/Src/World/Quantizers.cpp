/*
 * Works out how many bits a value range needs and the step between neighbouring packed values.
 * Both float Init overloads settle the bit count, one from an error bound and one directly, then
 * share SetIncrement. The integer Init needs only the number of values.
 */
#include "World/Quantizers.hpp"

#include "Nokra/bString.hpp"
#include "World/CarInfo.hpp"

#include <cfloat>

OnlineQuantizers *TheOnlineQuantizers = nullptr;

namespace {
// The smallest n >= 1 with 2^n >= count.
int BitsFor(uint64_t count) {
    int n = 1;
    // Counts of 0 to 2 give one bit; the stop at 63 keeps the shift defined.
    while (n < 63 && (uint64_t{1} << n) < count)
        ++n;
    return n;
}

void SetIncrement(FloatQuantizer &q) {
    const float levels = static_cast<float>((uint64_t{1} << q.m_numBits) - 1);
    q.m_increment = (q.m_maxValue - q.m_minValue) / levels;
    q.m_maxError = q.m_increment / 2.0f;
    // Running extremes of what was packed: empty.
    q.m_minValuePacked = FLT_MAX;
    q.m_maxValuePacked = -FLT_MAX;
    q.m_isInitialized = true;
}
} // namespace

void FloatQuantizer::Init(const char *name, float min, float max, float max_error) {
    bStrNCpy(m_name, name ? name : "", static_cast<int>(sizeof(m_name)) - 1);
    m_minValue = min;
    m_maxValue = max;
    // Steps are twice the error wide: 0 to 10 with error 0.5 gives 10 steps, 11 values and 4 bits,
    // and the 15 levels then bring the error down to about 0.33.
    const float steps = (max - min) / (2.0f * max_error) + 0.5f;
    const uint64_t whole = steps > 0.0f ? static_cast<uint64_t>(steps) : 0;
    m_numBits = BitsFor(whole + 1);
    SetIncrement(*this);
}

void FloatQuantizer::Init(const char *name, float min, float max, int num_bits) {
    bStrNCpy(m_name, name ? name : "", static_cast<int>(sizeof(m_name)) - 1);
    m_minValue = min;
    m_maxValue = max;
    m_numBits = num_bits < 1 ? 1 : (num_bits > 32 ? 32 : num_bits);
    SetIncrement(*this);
}

void IntQuantizer::Init(const char *name, int min, int max) {
    bStrNCpy(m_name, name ? name : "", static_cast<int>(sizeof(m_name)) - 1);
    m_minValue = min;
    m_maxValue = max;
    // Widened first, since the full int range would overflow; 0 to 5 is 6 values, so 3 bits.
    const int64_t span = static_cast<int64_t>(max) - min + 1;
    m_numBits = BitsFor(span > 0 ? static_cast<uint64_t>(span) : 0);
    m_minValuePacked = max + 1;
    m_maxValuePacked = min - 1;
    m_isInitialized = true;
}

void OnlineQuantizers::InitQuantizers() {
// The type of the last argument picks the overload, so an integer error would be taken as a bit
// count.
#define QUANT_FLOAT(member, name, min, max, error) member.Init(name, min, max, error);
#define QUANT_FLOAT_BITS(member, name, min, max, bits) member.Init(name, min, max, bits);
#define QUANT_INT(member, name, min, max) member.Init(name, min, max);
#include "World/QuantizerTable.inc"
#undef QUANT_FLOAT
#undef QUANT_FLOAT_BITS
#undef QUANT_INT
}
