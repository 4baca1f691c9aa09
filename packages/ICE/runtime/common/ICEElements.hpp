/*
 * Declares the descriptors that turn element values into packed bits and back, the manager that
 * owns them, and the per-channel lists of element numbers. A descriptor is built with its limits,
 * handed to the manager by index, and completed by Init through InitICEDescriptions. After that it
 * holds no take data of its own: the caller passes the buffer and the index of the value. The
 * element counts here fix the array sizes, so they have to agree with the element list.
 */
#pragma once
// The 87 elements a take animates: how each is stored (bit width,
// quantiser) and which channel it belongs to.

#include "ICE/runtime/common/ICEData.hpp"

#include <cstddef>
#include <cstdint>

// Key elements hold one value per key and interval elements one per interval, so the index passed
// to GetValue counts keys or intervals accordingly.
enum ICEElementType { eICE_KEY = 0, eICE_INTERVAL = 1 };
// Selects the path in GetValue and SetValue: eICE_INT is sign-extended on reading, eICE_UINT and
// eICE_HASH are raw bits, eICE_FIXED goes through the quantiser and eICE_FLOAT takes four bytes.
enum ICEDataType {
    eICE_INT = 0,
    eICE_UINT = 1,
    eICE_HASH = 2,
    eICE_FIXED = 3,
    eICE_FLOAT = 4,
    eICE_NUM_DATA_TYPES = 5
};
enum ICEInputType {
    eICE_INPUT_BOOL = 0,
    eICE_INPUT_ANALOG = 1,
    eICE_INPUT_DISCREET = 2,
    eICE_INPUT_ACCELERATED = 3
};
enum ICETokensType { eICE_STATIC = 0, eICE_DYNAMIC = 1 };

enum ICEElement {
#include "ICE/runtime/common/ICEElementEnum.inc"
    // Key elements are numbered 0 to 52 and interval elements 53 to 86, so 53 + 34 = 87. Changing
    // the list means changing these values together, since they size the tables below.
    eICE_NUM_KEY_ELEMENTS = 53,
    eICE_INTERVAL_ELEMENTS_OFFSET = 53,
    eICE_NUM_INTERVAL_ELEMENTS = 34,
    eICE_NUM_ELEMENTS = 87,
};

// Lies outside 0 to 86, so looking it up in the manager gives null.
constexpr int kICENoElement = 0xFFFF;

extern const char *const ICEBoolNames[2];
extern const char *const ICESpaceNames[4];
extern const char *const ICEShakeTypeNames[5];
extern const char *const ICEFadeColorNames[5];

struct ICEElementDesc : ICETNode<ICEElementDesc> {
    const char *sTag;
    const char *sDisplayName;
    int nChannelNumber;
    int nElementType;
    int nDataType;
    // Width of one stored value, from 1 to 32; Init forces 32 for eICE_FLOAT.
    int nDataBits;
    // Float types use the Float member and the others the integer members; IsFloatType tells which
    // one is valid.
    ICEValue vDefaultValue, vMinValue, vMaxValue;
    // Steps and value widths above (Hi) and below (Lo) the default. While they are zero, Encode
    // returns 0 and Decode returns the default.
    float fQuantSlotsHi = 0.0f, fQuantRangeHi = 0.0f, fQuantSlotsLo = 0.0f, fQuantRangeLo = 0.0f;
    int nCubicLinear;
    int nTangentScale;
    int nInputType;
    int nIncButton, nDecButton;
    float fIncDecSpeed, fIncDecAccel, fIncDecDecel;
    int nTokensType;
    const char *const *pTokens;
    int nTokens;
    bool bRoll, bShiftKey;

    ICEElementDesc(const char *tag, const char *display, int channel, int type, int dataType, int bits,
                   float def, float min, float max, int cubic, int tangent, int input, int inc, int dec,
                   float speed, float accel, float decel, int tokensType, const char *const *tokens,
                   int nTokens, bool roll, bool shift);
    ICEElementDesc(const char *tag, const char *display, int channel, int type, int dataType, int bits,
                   int def, int min, int max, int cubic, int tangent, int input, int inc, int dec,
                   float speed, float accel, float decel, int tokensType, const char *const *tokens,
                   int nTokens, bool roll, bool shift);

    void Init();
    unsigned int Encode(float v) const;
    float Decode(unsigned int code) const;
    unsigned int GetRawInt(const uint8_t *data, int index) const;
    void SetRawInt(uint8_t *data, int index, unsigned int value) const;
    ICEValue GetValue(const uint8_t *data, int index) const;
    void SetValue(uint8_t *data, int index, const ICEValue &value) const;
    // 0 minimum, 1 maximum, 2 default; null otherwise.
    const ICEValue *GetValueVariable(int which) const;
    float GetValueFloat(int which) const;
    unsigned int GetValueUnsignedInt(int which) const;
    // Bytes of count stored values: whole 32-bit words.
    uint32_t GetDataSize(int count) const {
        // Seven 10-bit values are 70 bits, and (70 + 31) / 32 = 3 words, or 12 bytes. The product
        // is formed in 64 bits so that a large count does not overflow.
        return static_cast<uint32_t>((static_cast<uint64_t>(nDataBits) * count + 31) / 32 * 4);
    }
    bool IsFloatType() const { return nDataType == eICE_FIXED || nDataType == eICE_FLOAT; }

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

// The manager builds one per element, with its own index as mID, a zero value and the mask set.
struct ICEElementValue {
    int mID;
    float mValue;
    bool mMask;
};

class ICEElementManager {
public:
    ICEElementManager();
    virtual ~ICEElementManager();

    void RegisterElementDesc(int index, ICEElementDesc *desc);
    ICEElementDesc *GetElementDescByIndex(int i) const {
        return i >= 0 && i < eICE_NUM_ELEMENTS ? mElementDescs[i] : nullptr;
    }
    ICEElementDesc *GetElementDescByID(int id) const { return GetElementDescByIndex(id); }
    // Size of a full-size take buffer.
    unsigned int AddDataSize(unsigned int base) const;

    int mNumElements = 0;
    int mNumIntervalElements = 0;
    int mNumKeyElements = 0;
    ICEElementDesc *mElementDescs[eICE_NUM_ELEMENTS] = {};
    // Points one int past the start of its allocation, so it must not be freed directly; null if
    // the allocation failed.
    ICEElementValue *mElementValues = nullptr;
};

extern ICEElementManager TheICEElementManager;

struct ICEChannelDescription {
    const char *sTag;
    int NumKeyElements;
    // Holds element numbers, not values; the first NumKeyElements entries are valid. The array has
    // room for every key element to fall in one channel.
    int KeyElements[eICE_NUM_KEY_ELEMENTS];
    int NumIntervalElements;
    int IntervalElements[eICE_NUM_INTERVAL_ELEMENTS];
};

extern ICEChannelDescription ICEChannelDescriptions[eICE_NUM_CHANNELS];

void InitICEDescriptions();

namespace ICE {
void RegisterElements();
} // namespace ICE
