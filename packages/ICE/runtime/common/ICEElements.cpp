/*
 * Stores animated element values as packed bit fields and keeps the table of descriptors that says
 * how to read them. SetValue quantises a fixed-point value with Encode and packs the code with
 * SetRawInt, packs integer bits as they are, or writes a float as four bytes; GetValue takes the
 * same path backwards. Constructing the global manager runs the element registration and allocates
 * one value slot per element. InitICEDescriptions has to follow that and come before any
 * fixed-point value is coded, because it computes the quantisers and sorts the elements into their
 * channels.
 */
#include "ICE/runtime/common/ICEElements.hpp"

#include "ICE/runtime/common/ICEMath.hpp"
#include "Nokra/FastMem.hpp"

#include <cstring>
#include <new>

const char *const ICEBoolNames[2] = {"No", "Yes"};
const char *const ICESpaceNames[4] = {"Player", "World", "Hybrid", "Scene"};
const char *const ICEShakeTypeNames[5] = {"Default", "Jog", "Still", "WalkFast", "WalkSlow"};
const char *const ICEFadeColorNames[5] = {"Black", "White", "Red", "Green", "Blue"};

ICEChannelDescription ICEChannelDescriptions[eICE_NUM_CHANNELS];

ICEElementManager TheICEElementManager;

// Selected by float limits, which eICE_FIXED and eICE_FLOAT descriptors need because Init, Encode
// and Decode read the Float member. The quantiser fields stay zero until Init runs.
ICEElementDesc::ICEElementDesc(const char *tag, const char *display, int channel, int type, int dataType,
                               int bits, float def, float min, float max, int cubic, int tangent, int input,
                               int inc, int dec, float speed, float accel, float decel, int tokensType,
                               const char *const *tokens, int numTokens, bool roll, bool shift)
    : sTag(tag), sDisplayName(display), nChannelNumber(channel), nElementType(type), nDataType(dataType),
      nDataBits(bits), nCubicLinear(cubic), nTangentScale(tangent), nInputType(input), nIncButton(inc),
      nDecButton(dec), fIncDecSpeed(speed), fIncDecAccel(accel), fIncDecDecel(decel), nTokensType(tokensType),
      pTokens(tokens), nTokens(numTokens), bRoll(roll), bShiftKey(shift) {
    vDefaultValue.Float = def;
    vMinValue.Float = min;
    vMaxValue.Float = max;
}

// Selected by int limits. It delegates with zero floats and then writes the real limits through
// SignedInt, so an integer such as -1 keeps its exact bits instead of being converted to a float.
ICEElementDesc::ICEElementDesc(const char *tag, const char *display, int channel, int type, int dataType,
                               int bits, int def, int min, int max, int cubic, int tangent, int input,
                               int inc, int dec, float speed, float accel, float decel, int tokensType,
                               const char *const *tokens, int numTokens, bool roll, bool shift)
    : ICEElementDesc(tag, display, channel, type, dataType, bits, 0.0f, 0.0f, 0.0f, cubic, tangent, input,
                     inc, dec, speed, accel, decel, tokensType, tokens, numTokens, roll, shift) {
    vDefaultValue.SignedInt = def;
    vMinValue.SignedInt = min;
    vMaxValue.SignedInt = max;
}

// Splits the 2^bits - 1 steps of a fixed-point element between the ranges above and below its
// default, in proportion to their widths. With 8 bits, minimum 0, default 2 and maximum 10 there
// are 255 steps: 255 * 8 / 10 = 204 go above the default and 51 below it.
void ICEElementDesc::Init() {
    if (nDataType == eICE_FLOAT)
        nDataBits = 32;
    // Other types have no quantiser. Zeroing the fields also means a repeated call leaves nothing
    // stale.
    if (nDataType != eICE_FIXED) {
        fQuantSlotsHi = fQuantRangeHi = fQuantSlotsLo = fQuantRangeLo = 0.0f;
        return;
    }
    // The shift is done in 64 bits because shifting a 32-bit one by 32 places would be undefined.
    const float n = static_cast<float>((1ull << nDataBits) - 1);
    const float def = vDefaultValue.Float, min = vMinValue.Float, max = vMaxValue.Float;
    fQuantRangeHi = max - def;
    fQuantRangeLo = def - min;
    fQuantSlotsHi = max > min ? static_cast<float>(ICE::RoundHalfUp(n * (max - def) / (max - min))) : 0.0f;
    // Taken as the remainder rather than rounded on its own, so the two parts always add up to n
    // and the maximum gets the highest code.
    fQuantSlotsLo = n - fQuantSlotsHi;
}

// Maps a value to a code, with the default at fQuantSlotsLo and a separate scale on each side. In
// the 8-bit example of Init (0, 2, 10), 0 gives 0, 2 gives 51, 6 gives 51 + 4 * 204 / 8 = 153 and
// 10 gives 255.
unsigned int ICEElementDesc::Encode(float v) const {
    // Values outside the limits saturate; without this the code could exceed the field and
    // SetRawInt would cut off its high bits.
    v = ICE::Clamp(v, vMinValue.Float, vMaxValue.Float);
    const float d = v - vDefaultValue.Float;
    float code = fQuantSlotsLo;
    // The range tests avoid a division by zero when the default equals one of the limits.
    if (d < 0.0f && fQuantRangeLo > 0.0f)
        code = fQuantSlotsLo + d * fQuantSlotsLo / fQuantRangeLo;
    else if (d > 0.0f && fQuantRangeHi > 0.0f)
        code = fQuantSlotsLo + d * fQuantSlotsHi / fQuantRangeHi;
    const int c = ICE::RoundHalfUp(code);
    return c < 0 ? 0u : static_cast<unsigned int>(c);
}

// Inverse of Encode up to rounding. With the same 0, 2, 10 element, code 153 is 102 steps above
// the default and gives 10 - (204 - 102) * 8 / 204 = 6.
float ICEElementDesc::Decode(unsigned int code) const {
    const float d = static_cast<float>(code) - fQuantSlotsLo;
    // Counted from the nearer end of the range, so that the minimum, the
    // maximum and the default all come back exactly.
    if (d < 0.0f && fQuantSlotsLo > 0.0f)
        return vMinValue.Float + (d + fQuantSlotsLo) * fQuantRangeLo / fQuantSlotsLo;
    if (d > 0.0f && fQuantSlotsHi > 0.0f)
        return vMaxValue.Float - (fQuantSlotsHi - d) * fQuantRangeHi / fQuantSlotsHi;
    return vDefaultValue.Float;
}

// Reads the index-th field of nDataBits bits, packed without gaps and with the most significant
// bit first. For 10-bit fields, index 1 starts at bit 10: byte 1, skipping 2 bits, so two bytes
// are read and shifted right by 4. The index must not be negative.
unsigned int ICEElementDesc::GetRawInt(const uint8_t *data, int index) const {
    const uint64_t first = static_cast<uint64_t>(index) * static_cast<uint64_t>(nDataBits);
    const uint8_t *p = data + first / 8;
    const int skip = static_cast<int>(first % 8);
    // At most 5 bytes, for a 32-bit field that starts inside a byte, which is why the bits are
    // gathered in 64-bit arithmetic.
    const int bytes = (skip + nDataBits + 7) / 8;
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i)
        bits = bits << 8 | p[i];
    bits >>= bytes * 8 - skip - nDataBits;
    return static_cast<unsigned int>(bits & ((1ull << nDataBits) - 1));
}

// Writes one field by reading the bytes it touches, replacing the masked bits and storing them
// back, so neighbours that share a byte keep their values. Bits of value above the field width are
// dropped.
void ICEElementDesc::SetRawInt(uint8_t *data, int index, unsigned int value) const {
    const uint64_t first = static_cast<uint64_t>(index) * static_cast<uint64_t>(nDataBits);
    uint8_t *p = data + first / 8;
    const int skip = static_cast<int>(first % 8);
    const int bytes = (skip + nDataBits + 7) / 8;
    const int shift = bytes * 8 - skip - nDataBits;
    const uint64_t mask = ((1ull << nDataBits) - 1) << shift;
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i)
        bits = bits << 8 | p[i];
    bits = (bits & ~mask) | ((static_cast<uint64_t>(value) << shift) & mask);
    // Goes from the last byte to the first, because the low bits belong to the highest address.
    for (int i = bytes - 1; i >= 0; --i, bits >>= 8)
        p[i] = static_cast<uint8_t>(bits);
}

ICEValue ICEElementDesc::GetValue(const uint8_t *data, int index) const {
    // An unknown data type falls through the switch and returns this default.
    ICEValue v = vDefaultValue;
    switch (nDataType) {
    case eICE_INT: {
        const unsigned int raw = GetRawInt(data, index);
        const int unused = 32 - nDataBits;
        // Moves the field's top bit up to bit 31 and shifts back to extend the sign: a 10-bit
        // 0x3FF is shifted by 22 and comes out as -1.
        v.SignedInt = unused > 0 ? static_cast<int32_t>(raw << unused) >> unused : static_cast<int32_t>(raw);
        break;
    }
    case eICE_UINT:
    case eICE_HASH:
        v.UnsignedInt = GetRawInt(data, index);
        break;
    case eICE_FIXED:
        v.Float = Decode(GetRawInt(data, index));
        break;
    case eICE_FLOAT: {
        // Floats lie on whole 4-byte slots, low byte first, unlike the packed fields. Building the
        // word from bytes needs no alignment and gives the same result on any host byte order.
        const uint8_t *p = data + 4 * index;
        const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        std::memcpy(&v.Float, &u, 4);
        break;
    }
    default:
        break;
    }
    return v;
}

// Integers are stored without a range check and keep just their low nDataBits bits, while
// fixed-point values are clamped by Encode.
void ICEElementDesc::SetValue(uint8_t *data, int index, const ICEValue &value) const {
    switch (nDataType) {
    case eICE_INT:
    case eICE_UINT:
    case eICE_HASH:
        SetRawInt(data, index, value.UnsignedInt);
        break;
    case eICE_FIXED:
        SetRawInt(data, index, Encode(value.Float));
        break;
    case eICE_FLOAT: {
        uint32_t u;
        std::memcpy(&u, &value.Float, 4);
        uint8_t *p = data + 4 * index;
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(u >> (8 * i));
        break;
    }
    default:
        break;
    }
}

const ICEValue *ICEElementDesc::GetValueVariable(int which) const {
    switch (which) {
    case 0:
        return &vMinValue;
    case 1:
        return &vMaxValue;
    case 2:
        return &vDefaultValue;
    default:
        return nullptr;
    }
}

float ICEElementDesc::GetValueFloat(int which) const {
    const ICEValue *v = GetValueVariable(which);
    if (!v)
        return 0.0f;
    return IsFloatType() ? v->Float : static_cast<float>(v->SignedInt);
}

unsigned int ICEElementDesc::GetValueUnsignedInt(int which) const {
    const ICEValue *v = GetValueVariable(which);
    if (!v)
        return 0;
    // Float limits are converted, whereas integer limits are returned bit for bit, so a negative
    // one appears as a large unsigned number.
    return IsFloatType() ? bFloatToUInt(v->Float) : v->UnsignedInt;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor; RegisterElementDesc ignores such a null.
void *ICEElementDesc::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ICEElementDesc");
}
void ICEElementDesc::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICEElementDesc");
}

ICEElementManager::ICEElementManager() {
    // The member initialisers have already cleared the table and the counts, so registrations made
    // during this call are kept.
    ICE::RegisterElements();
    // One leading int holds the element count and the array follows it. The destructor must step
    // back over that int and pass the same byte count to Free.
    const uint32_t bytes = 4 + eICE_NUM_ELEMENTS * sizeof(ICEElementValue);
    int *block = static_cast<int *>(gFastMem.Alloc(bytes, "ICEElementValue"));
    if (block) {
        block[0] = eICE_NUM_ELEMENTS;
        mElementValues = reinterpret_cast<ICEElementValue *>(block + 1);
        for (int i = 0; i < eICE_NUM_ELEMENTS; ++i)
            new (&mElementValues[i]) ICEElementValue{i, 0.0f, true};
    }
}

ICEElementManager::~ICEElementManager() {
    // At exit the small-block allocator may be gone before this.
    if (!gFastMem.IsInited())
        return;
    for (ICEElementDesc *&d : mElementDescs) {
        delete d;
        d = nullptr;
    }
    if (mElementValues)
        gFastMem.Free(reinterpret_cast<int *>(mElementValues) - 1,
                      4 + eICE_NUM_ELEMENTS * sizeof(ICEElementValue), "ICEElementValue");
    mElementValues = nullptr;
    mNumElements = mNumIntervalElements = mNumKeyElements = 0;
}

// The manager owns a registered descriptor and deletes it in its destructor. A null descriptor or
// an index outside the table is ignored and leaves the counts alone.
void ICEElementManager::RegisterElementDesc(int index, ICEElementDesc *desc) {
    if (!desc || index < 0 || index >= eICE_NUM_ELEMENTS)
        return;
    mElementDescs[index] = desc;
    ++mNumElements;
    if (desc->nElementType == eICE_KEY)
        ++mNumKeyElements;
    else
        ++mNumIntervalElements;
}

unsigned int ICEElementManager::AddDataSize(unsigned int base) const {
    unsigned int size = base;
    for (const ICEElementDesc *d : mElementDescs) {
        if (!d)
            continue;
        // Key elements are sized for the largest number of keys and the others for the largest
        // number of intervals.
        const int count = d->nElementType == eICE_KEY ? kICEFullTakeKeys : kICEFullTakeIntervals;
        size += (d->nDataBits * count + 7) / 8;
        // Each element's block is padded to a 4-byte boundary. Five 13-bit values take 65 bits, so
        // 9 bytes, and advance the size by 12.
        size = (size + 3) & ~3u;
    }
    return size;
}

// Rebuilds the channel lists from the registered descriptors. The counts are reset first, so a
// second call does not append to the old lists.
void InitICEDescriptions() {
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c) {
        ICEChannelDescription &cd = ICEChannelDescriptions[c];
        cd.sTag = ICEChannelNames[c];
        cd.NumKeyElements = 0;
        cd.NumIntervalElements = 0;
    }
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
        // An unregistered slot is skipped, and a descriptor without a valid channel is neither
        // initialised nor listed.
        if (!d || d->nChannelNumber < 0 || d->nChannelNumber >= eICE_NUM_CHANNELS)
            continue;
        d->Init();
        ICEChannelDescription &cd = ICEChannelDescriptions[d->nChannelNumber];
        // Elements are visited in ascending order, so each list is sorted by element number.
        if (d->nElementType == eICE_KEY)
            cd.KeyElements[cd.NumKeyElements++] = e;
        else
            cd.IntervalElements[cd.NumIntervalElements++] = e;
    }
}
