#pragma once
// Tab-separated subtitle scripts: a header row of column keywords, then one
// row per subtitle (its frame, string, box, justification, shape, colour).
// Every row starts as a copy of the one before it.

#include <cstdint>

namespace RCMP {

class AV_SUBTITLE {
public:
    enum JUSTIFY_ENUM { JUST_RIGHT = 0, JUST_TOP = 1, JUST_CENTER = 2, JUST_LEFT = 3, JUST_BOTTOM = 4 };

    void SetPosX(int32_t v) { mPosX = v; }
    void SetPosY(int32_t v) { mPosY = v; }
    void SetWidth(uint32_t v) { mWidth = v; }
    void SetHeight(uint32_t v) { mHeight = v; }
    void SetStrID(uint32_t v) { mStrID = v; }
    void SetFrameNumber(uint32_t v) { mFrameNumber = v; }
    void SetJustifyX(JUSTIFY_ENUM v) { mJustifyX = v; }
    void SetJustifyY(JUSTIFY_ENUM v) { mJustifyY = v; }
    void SetShapeIndex(uint32_t v) { mShapeIndex = v; }
    void SetA(uint32_t v) { mA = static_cast<uint8_t>(v); }
    void SetR(uint32_t v) { mR = static_cast<uint8_t>(v); }
    void SetG(uint32_t v) { mG = static_cast<uint8_t>(v); }
    void SetB(uint32_t v) { mB = static_cast<uint8_t>(v); }

    int32_t mPosX = 32;
    int32_t mPosY = 350;
    uint32_t mWidth = 600;
    uint32_t mHeight = 50;
    uint32_t mStrID = 0xFFFFFFFF;
    uint32_t mFrameNumber = 0xFFFFFFFF;
    JUSTIFY_ENUM mJustifyX = JUST_CENTER;
    JUSTIFY_ENUM mJustifyY = JUST_CENTER;
    uint32_t mShapeIndex = 0;
    uint8_t mA = 255, mR = 255, mG = 255, mB = 255;
    void *mTexturePtr = nullptr;
    void *mStringPtr = nullptr;
    void *mWrapStringPtr = nullptr;
};

class AV_SUBTITLE_ARRAY {
public:
    AV_SUBTITLE_ARRAY() = default;
    ~AV_SUBTITLE_ARRAY() { Release(); }
    AV_SUBTITLE_ARRAY(const AV_SUBTITLE_ARRAY &) = delete;
    AV_SUBTITLE_ARRAY &operator=(const AV_SUBTITLE_ARRAY &) = delete;

    // Reads `length` bytes of script (no terminator needed; the text is not
    // changed). Every number and name is read within its cell.
    void Init(void *text, unsigned int length);
    // Gives the array back through the library's hooks.
    void Release();

    AV_SUBTITLE *mSubTitle = nullptr;
    unsigned int mNumberOfSubtitle = 0;
};

} // namespace RCMP
