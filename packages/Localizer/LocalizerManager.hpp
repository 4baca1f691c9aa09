#pragma once
// The localiser: the string tables of the loaded language files (one
// category per file), looked up by label hash, the packed form in which
// every text is stored, and the language's number, currency, date and time
// formats with the placeholder formatter.
//
// Loaded tables stay where their file was loaded: a record keeps its 32-bit
// offset into the file's strings, and a lookup answers base + offset. Every
// count, position and offset is checked against the chunk when it loads.

#include "Localizer/LocalizerTables.hpp"

#include <cstdint>

struct bChunk;

namespace Qiv::Localizer {

constexpr unsigned int kLanguageChunkID = 0x00039000;
constexpr unsigned int kHistogramChunkID = 0x00039001;

struct LanguageStringRecord {
    uint32_t mHash;
    uint32_t mStringOffset; // from the start of the packed strings
};
static_assert(sizeof(LanguageStringRecord) == 8);

// The payload of a language text chunk; the record table and the strings
// follow at the positions it gives (offsets from the payload's start).
struct LanguageChunkHeader {
    static constexpr int kCategoryNameSize = 16;
    uint32_t mNumStringRecords;
    uint32_t mStringRecordTablePos;
    uint32_t mStringTablePos;
    char mStringCategory[kCategoryNameSize];
};
static_assert(sizeof(LanguageChunkHeader) == 28);

// The decoding table of packed strings. Bytes of 0x80 and more are codes:
// T[b] of 0x80 or more is the character, T[b] = 0 the byte's own value, and
// 1 <= T[b] < 0x80 a page p whose next byte b2 selects T[p * 128 + b2 - 0x80].
struct LocalizerHistogram {
    static constexpr int kMaxEntries = 3072;
    int32_t mNumEntries;
    uint16_t mEntryTable[kMaxEntries];

    // False when a character could not be converted: it is dropped
    // (packing) or written as "_" (unpacking). Both always terminate the
    // output within its size.
    bool PackString(char *out, int maxBytes, const unsigned short *wide) const;
    bool UnpackString(unsigned short *out, int maxChars, const char *packed) const;
    // The table is stored in this machine's byte order.
    void EndianSwap() {}
};
static_assert(sizeof(LocalizerHistogram) == 6148);

struct LanguageFileInfo {
    char mStringCategory[LanguageChunkHeader::kCategoryNameSize + 1];
    uint32_t mNumberStringRecords; // 0: the slot is free
    const char *mPackedStringTables;
    uint32_t mPackedStringTableSize;
    const LanguageStringRecord *mRecordTables;
};

enum eFORMAT_ARG_TYPE {
    eFORMAT_ARG_CHAR = 0,
    eFORMAT_ARG_INT = 1,
    eFORMAT_ARG_FLOAT = 2,
    eFORMAT_ARG_HASH = 3,
    eFORMAT_ARG_STRING_ID = 4,
    eFORMAT_ARG_CURRENCY = 5,
    eFORMAT_ARG_NONE = 6,
};

// One argument of a placeholder format: what the caller passed, with its
// kind, so that a placeholder never reads an argument as what it is not.
struct FormatArgument {
    enum Kind : uint8_t { kInt, kDouble, kText };
    Kind mKind;
    union {
        int32_t mInt32;
        double mDouble;
        const char *mText;
    };
    FormatArgument(int value) : mKind(kInt), mInt32(value) {}
    FormatArgument(unsigned int value) : mKind(kInt), mInt32(static_cast<int32_t>(value)) {}
    FormatArgument(double value) : mKind(kDouble), mDouble(value) {}
    FormatArgument(float value) : mKind(kDouble), mDouble(value) {}
    FormatArgument(const char *text) : mKind(kText), mText(text) {}
};

struct StringFormatInfo {
    eFORMAT_ARG_TYPE mType;
    uint32_t mIndex;        // the argument number
    uint32_t mFormatLength; // of the placeholder's text, braces included
    uint32_t mPrecision;
    const char *mParamPtr; // where the placeholder starts in the format
    union {
        int32_t mInt32;
        double mDouble;
    } mData;
    const char *mText;
};

struct NumberFormatInfo {
    char mDecimalChar;
    char mGroupChar;
    signed char mGroupLength;
};

struct TimeFormatInfo {
    signed char mHourIndex, mHourSize, mHourSeparator;
    signed char mMinuteIndex, mMinuteSize, mMinuteSeparator;
    signed char mSecondIndex, mSecondSize, mSecondSeparator;
    signed char mFractionIndex, mFractionSize;
};

struct DateFormatInfo {
    signed char mMonthIndex, mMonthSize, mMonthSeparator;
    signed char mDayIndex, mDaySize, mDaySeparator;
    signed char mYearIndex, mYearSize, mYearSeparator;
};

struct CurrencyFormatInfo {
    static constexpr int kSymbolSize = 10;
    char mDollarSymbol[kSymbolSize];
    char mGroupChar;
    signed char mGroupLength;
    char mDecimalChar;
    bool mDecimalWanted;
    bool mDollarSymbolBefore;
};

struct LanguageDetails {
    NumberFormatInfo mNumberFormatting;
    TimeFormatInfo mTimeFormatting;
    DateFormatInfo mDateFormatting;
    CurrencyFormatInfo mCurrencyFormatting;
    bool mLocalizePercentage;
    bool mKeepLeadingZeros;
};

class LocalizerManager {
public:
    static constexpr int kMaxCategorySlots = 8;
    static constexpr int kMaxFormatArguments = 10;
    static constexpr int kDateFormatSize = 100;
    static constexpr int kTimeFormatSize = 30;
    static constexpr int kConversionSize = 64;
    static constexpr int kSortOrderSize = 512;

    // Time modes of FormatTime.
    enum {
        TIME_MINUS = 1,
        TIME_PLUS = 2,
        TIME_ZEROS = 4,
        TIME_KEEP_LAST = 8,
        TIME_DROP_THREE = 16,
        TIME_HOURS = 32,
    };

    typedef unsigned int (*ReplaceCallback)(unsigned int hash);

    explicit LocalizerManager(int maxCategories = 0);
    LocalizerManager(const LocalizerManager &) = delete;
    LocalizerManager &operator=(const LocalizerManager &) = delete;

    // h = 0xFFFFFFFF, then h * 33 + byte for each byte, as written.
    static unsigned int StringHash(const char *name);

    // Slots for loaded tables (at most kMaxCategorySlots); drops the tables.
    void SetMaxCategories(int count);
    int GetMaxCategories() const { return mMaxCategories; }
    int GetCategoryCount() const { return mCategoryCount; }
    const LanguageFileInfo &GetCategory(int slot) const { return mCategories[slot]; }

    // A language text chunk: true when its table was installed. A chunk
    // whose parts do not fit it, whose records are out of order or whose
    // strings are not terminated, or one for which no slot is free, is
    // refused with a message naming its category. `file` names where it
    // came from in messages (may be null).
    bool LoadLanguage(bChunk *chunk, const char *file = nullptr);
    // 1 when the chunk's table was installed and is now freed, else 0.
    int UnloadLanguage(bChunk *chunk);
    // A character histogram chunk: installed as it is stored when its size
    // and entry count are sound.
    bool LoadHistogram(bChunk *chunk, const char *file = nullptr);
    int UnloadHistogram(bChunk *chunk);
    const LocalizerHistogram *GetHistogram() const { return mWideCharHistogram; }

    // The packed text of a hash, first loaded slot first; with useDefault
    // the default text stands for a missing one. Null when there is none.
    const char *GetPackedString(unsigned int hash, bool useDefault) const;
    const char *GetPackedString(const char *name, bool useDefault) const;
    // Whether a table holds the hash itself (no replacement, no default).
    bool DoesStringExist(unsigned int hash) const;

    void SetReplaceCallback(ReplaceCallback callback) { mReplaceCallback = callback; }
    void SetDefaultStringHash(unsigned int hash) { mDefaultStringHash = hash; }
    void SetFormatStringHashes(unsigned int number, unsigned int currency, unsigned int date,
                               unsigned int time);
    unsigned int GetDefaultStringHash() const { return mDefaultStringHash; }

    // The language and how its texts match; rebuilds the formats.
    void SetCurrentLanguage(int language, eLanguageType type);
    int GetCurrentLanguage() const { return mCurrentLanguage; }
    eLanguageType GetLanguageType() const { return mLanguageType; }
    void SetupLanguageFormats();
    void SetKeepLeadingZeros(bool keep) { mLanguageDetails.mKeepLeadingZeros = keep; }
    const LanguageDetails &GetLanguageDetails() const { return mLanguageDetails; }
    const unsigned short *GetSortOrder() const { return mSortOrderStringUCS2; }

    // Conversions. Each output is terminated within its size.
    bool PackedToUCS2(unsigned short *out, int maxChars, const char *packed) const;
    bool UCS2ToPacked(char *out, int maxBytes, const unsigned short *wide) const;
    static void UCS2ToAscii(char *out, unsigned int max, const unsigned short *wide);
    // Widens the bytes of `in`; out holds size characters.
    static void StrCpy(unsigned short *out, int size, const char *in);
    // Copies n bytes, padding with 0 after the end of in; returns n.
    static int CopyString(char *out, const char *in, int n);

    // Formatting: each writes a terminated text of at most outSize bytes
    // (packed: localised pieces stay packed) and returns its length.
    // Placeholders are {n:t}: argument number n (one digit), type d int,
    // f float (".p" sets the precision, 3 by default), h text of a hash,
    // ~ text of a label name, $ money, s (or anything else) text as given.
    // At most kMaxFormatArguments placeholders; later ones stay text.
    int FormatStringExplicit(char *out, int outSize, const char *format, const FormatArgument *args,
                             int numArgs);
    int FormatStringExplicit(char *out, int outSize, unsigned int formatHash, const FormatArgument *args,
                             int numArgs);
    int FormatNumber(char *out, int outSize, int value, bool prefix) const;
    int FormatNumber(char *out, int outSize, float value, bool prefix, unsigned int decimals) const;
    int FormatNumberInternal(char *out, int outSize, float value, bool prefix, char groupChar,
                             char groupLength, char decimalChar, unsigned int decimals) const;
    int FormatCurrency(char *out, int outSize, float value, bool prefix) const;
    int FormatDate(char *out, int outSize, int day, int month, int year, bool prefix) const;
    int FormatTime(char *out, int outSize, int hours, int minutes, int seconds, int fraction, bool prefix,
                   int mode) const;
    // The value's last `digits` decimal digits, zero-padded, at `at`.
    static void IntToString(char *at, int value, int digits, bool);
    // The value's digits, most significant first, padded right with "0" to
    // `digits` and rounded on the first digit that does not fit.
    static void DecimalToString(char *at, int value, int digits);

private:
    const char *FindInCategories(unsigned int hash) const;
    // The table text of a format, or its built-in one; which: its bit in mFormatsOnFallback.
    const char *FormatText(unsigned int hash, const char *invalid, const char *fallback, int which);
    void SetupNumberFormat();
    void SetupTimeFormat();
    void SetupCurrencyFormat();
    void SetupDateFormat();
    void SetupSortingOrder();
    int ParseFormat(const char *format);

    LanguageFileInfo mCategories[kMaxCategorySlots];
    int mMaxCategories;
    int mCategoryCount;
    const LocalizerHistogram *mWideCharHistogram;
    unsigned int mDefaultStringHash;
    ReplaceCallback mReplaceCallback;
    unsigned int mNumberStringHash;
    unsigned int mCurrencyStringHash;
    unsigned int mDateStringHash;
    unsigned int mTimeStringHash;
    unsigned int mSortOrderStringHash;

    LanguageDetails mLanguageDetails;
    int mCurrentLanguage;
    eLanguageType mLanguageType;
    char mDateFormatBuffer[kDateFormatSize];
    char mTimeFormatBuffer[kTimeFormatSize];
    StringFormatInfo mStringFormatInfo[kMaxFormatArguments];
    int mNumStringFormatInfo;
    unsigned int mFormatsOnFallback;
    char mSortOrderStringPacked[kSortOrderSize];
    unsigned short mSortOrderStringUCS2[kSortOrderSize];
};

} // namespace Qiv::Localizer
