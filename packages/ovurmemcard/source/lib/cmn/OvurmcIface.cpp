/*
 * Resets the library's records to their empty state and fills the game and title records from the
 * caller's strings. Constructors of the clearable records call Clear, so a fresh record and a
 * cleared one are alike. The functions that take strings cut over-long input so that a terminating
 * zero stays in place.
 */
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

#include <cstring>

namespace OvurmcIface {

void BootupCheckParams::Clear() {
    for (const char *&pattern : mEntryNamePattern)
        pattern = nullptr;
    mNumEntryNamePattern = 0;
    mNumSaveTypes = 0;
    mSaveReqs = nullptr;
    mValidCardIds = 0;
}

void CardInfo::Clear() {
    mCardId = CARD_UNKNOWN;
    mStatus = STATUS_UNKNOWN;
    mFreeSpace = mFreeFiles = mTotalSpace = 0;
    mFreeSpaceOverLimit = mTotalSpaceOverLimit = false;
}

void EntryInfo::Clear() {
    mName = nullptr;
    // An entry counts as corrupted, not as good, until a status is filled in.
    mStatus = STATUS_ENTRY_CORRUPTED;
    mEntryBlocks = 0;
    mUserDataSize = 0;
    mTime.Clear();
    std::memset(mCompanyCode, 0, sizeof(mCompanyCode));
    std::memset(mGameCode, 0, sizeof(mGameCode));
}

GameInfo::GameInfo(const char16_t *title, const char *titleId, bool multipleSaveTypes, bool multitap) {
    std::memset(mGameTitle, 0, sizeof(mGameTitle));
    // Stops at a null title, at its terminator or after 32 characters; the 33rd element keeps the
    // zero set above.
    for (int i = 0; title && i < kMaxTitle && title[i]; ++i)
        mGameTitle[i] = title[i];
    std::memset(mTitleId, 0, sizeof(mTitleId));
    for (int i = 0; titleId && i < 12 && titleId[i]; ++i)
        mTitleId[i] = titleId[i];
    mMultipleSaveTypesUsed = multipleSaveTypes;
    mMultitapSupported = multitap;
}

void Ps2SaveInfo::Clear() {
    mIconSysData = nullptr;
    mIconSysDataSize = 0;
    mStaticIconData = nullptr;
    mStaticIconDataSize = 0;
    mStaticIconFilename = nullptr;
    mCopyIconData = nullptr;
    mCopyIconDataSize = 0;
    mCopyIconFilename = nullptr;
    mDeleteIconData = nullptr;
    mDeleteIconDataSize = 0;
    mDeleteIconFilename = nullptr;
}

void GcSaveInfo::Clear() {
    mComment1 = nullptr;
    mComment1Size = 0;
    mComment2 = nullptr;
    mComment2Size = 0;
    mIconDataInfo = nullptr;
    mBannerDataInfo = nullptr;
}

void SaveInfo::Clear() {
    mPs2Info.Clear();
    mXboxInfo.Clear();
    mGcInfo.Clear();
    mHeaderSize = 0;
    mBodySize = 0;
    mTypeName = nullptr;
    mContentName = nullptr;
}

void TitleInfo::Clear() {
    mTitleType = TITLE_DEFAULT;
    std::memset(mTitleId, 0, sizeof(mTitleId));
    mNameType = NAME_ENTRY;
    mDataFormat = FORMAT_LAYER2;
}

// Writes at most elements 0 to 11, so the zero that Clear left in element 12 still ends a
// twelve-character id. A null id leaves the stored one as it was.
void TitleInfo::Init(TitleType type, const char *titleId, NameType nameType, DataFormat format) {
    mTitleType = type;
    for (int i = 0; titleId && i < 12; ++i) {
        mTitleId[i] = titleId[i];
        if (!titleId[i])
            break;
    }
    mNameType = nameType;
    mDataFormat = format;
}

// A default title with layer-2 data and NAME_FILE is alternate when loadOrFind is true and
// ordinary when it is false.
bool TitleInfo::IsAlternate(bool loadOrFind) const {
    return mTitleType == TITLE_ALTERNATE || mDataFormat == FORMAT_RAW ||
           (loadOrFind && mNameType == NAME_FILE);
}

} // namespace OvurmcIface
