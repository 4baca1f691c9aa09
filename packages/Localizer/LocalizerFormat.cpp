// Packed text and the language's formats.

#include "Localizer/LocalizerManager.hpp"

#include "Nokra/bPrintf.hpp"

#include <cmath>
#include <cstring>

namespace Qiv::Localizer {

namespace {

// Converts text between 16-bit characters and a packed byte form, reads the language's number,
// currency, date, time and sort formats into members, and prints values by them. The Setup methods
// fetch a format through FormatText and have to run before the formatting methods, which read what
// they stored. Dates and times are written over a copy of a stored template, numbers digit by
// digit. FormatStringExplicit first parses placeholders into member arrays, then prints through
// the same number and currency methods. Formatted output goes through Out, which cuts off what
// does not fit.
constexpr unsigned char kNonBreakingSpace = 0xA0;

// A bounded writer: keeps room for the terminator and counts what it wrote.
struct Out {
    char *mBuffer;
    int mSize;
    // Does not count the terminator, and stays below mSize whenever mSize is positive.
    int mLength = 0;

    // Touches nothing yet, so the methods below can build it before they test the buffer and size.
    Out(char *buffer, int size) : mBuffer(buffer), mSize(size) {}
    void Put(char c) {
        // One place stays reserved: a size of 4 takes three characters and drops the rest without
        // an error.
        if (mLength + 1 < mSize)
            mBuffer[mLength++] = c;
    }
    // A null string writes nothing; FormatStringExplicit relies on this for text arguments that
    // are missing.
    void Put(const char *s) {
        for (; s && *s; ++s)
            Put(*s);
    }
    int Finish() {
        if (mSize > 0)
            mBuffer[mLength] = 0;
        // The length of what fitted, not of what was asked for.
        return mLength;
    }
};

// Turns a quotient into one decimal digit. Repeated multiplying by 0.1 in FormatNumberInternal is
// inexact, so a quotient can land slightly outside 0 to 9 and would then print a character that is
// no digit.
int Clamp(double d) {
    // A negated test, so that NaN, which fails the comparison, also gives 0.
    if (!(d >= 0.0))
        return 0;
    return d >= 9.0 ? 9 : static_cast<int>(d);
}

// Negates in unsigned arithmetic, because the lowest int has no positive counterpart: -2147483648
// gives 2147483648 instead of overflowing.
unsigned int Magnitude(int value) {
    return value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
}

// Raises the last digit of text[0, length) by one, carrying over "9"s and
// skipping separators; a carry past the first digit puts a "1" in front.
// Returns the new length.
int RoundUp(char *text, int length, int capacity) {
    for (int i = length - 1; i >= 0; --i) {
        if (text[i] < '0' || text[i] > '9')
            continue;
        if (text[i] != '9') {
            text[i] = static_cast<char>(text[i] + 1);
            return length;
        }
        // The carry moves on to the left: "9.99" turns into "0.00" here and, with the "1" in
        // front, ends as "10.00".
        text[i] = '0';
    }
    if (length + 1 > capacity)
        return length;
    std::memmove(text + 1, text, static_cast<size_t>(length));
    text[0] = '1';
    return length + 1;
}

} // namespace

// ---- Packed text

bool LocalizerHistogram::PackString(char *out, int maxBytes, const unsigned short *wide) const {
    if (!out || maxBytes <= 0)
        return false;
    bool ok = true;
    int n = 0;
    const int entries = mNumEntries < kMaxEntries ? mNumEntries : kMaxEntries;
    for (const unsigned short *p = wide; p && *p; ++p) {
        unsigned int c = *p;
        // 0xFF80 to 0xFFFF are bytes that were sign-extended when widened. Folding them back means
        // 0xFFE9 is looked up as 0xE9.
        if (c > 0xFF7F)
            c -= 0xFF00;
        if (c < 0x80) {
            if (n + 1 >= maxBytes)
                break;
            out[n++] = static_cast<char>(c);
            continue;
        }
        // The search starts at 128 since values below that stand for themselves. Slots 128 to 255
        // fit in one byte, which is the slot number itself.
        int k = 128;
        while (k < entries && mEntryTable[k] != c)
            ++k;
        // A character the table lacks is left out and turns the result false, but packing goes on.
        // Running out of room ends the loop without changing the result.
        if (k >= entries) {
            ok = false;
            continue;
        }
        if (k < 256) {
            if (n + 1 >= maxBytes)
                break;
            out[n++] = static_cast<char>(k);
            continue;
        }
        // Slots from 256 up take two bytes. The first is a slot in 128 to 255 whose entry is the
        // page number k / 128, the second the place in that page: slot 300 is page 2, place 44, so
        // the second byte is 0xAC.
        int page = 128;
        while (page < 256 && mEntryTable[page] != static_cast<unsigned int>(k / 128))
            ++page;
        if (page >= 256) {
            ok = false;
            continue;
        }
        // Both bytes and the terminator must fit, so a pair is never split at the end of the
        // buffer.
        if (n + 2 >= maxBytes)
            break;
        out[n++] = static_cast<char>(page);
        out[n++] = static_cast<char>(0x80 + k % 128);
    }
    out[n] = 0;
    return ok;
}

// Reverses PackString one character at a time. What can't be resolved becomes "_" and makes the
// result false; text cut at maxChars does not.
bool LocalizerHistogram::UnpackString(unsigned short *out, int maxChars, const char *packed) const {
    if (!out || maxChars <= 0)
        return false;
    bool ok = true;
    int n = 0;
    const unsigned int entries = mNumEntries > 0 ? static_cast<unsigned int>(mNumEntries) : 0u;
    const auto *p = reinterpret_cast<const unsigned char *>(packed ? packed : "");
    while (*p && n + 1 < maxChars) {
        const unsigned int b = *p++;
        unsigned int c = b;
        if (b >= 0x80) {
            const unsigned int t = mEntryTable[b];
            // An entry of 0x80 or more is the character itself, a smaller nonzero one is a page
            // number, and 0 leaves the byte standing for itself.
            if (t >= 0x80) {
                c = t;
            } else if (t != 0) {
                // A page: the next byte is the character's place in it. A
                // byte below 0x80 (the terminator among them) is its own.
                const unsigned int b2 = *p;
                c = 0;
                // Otherwise p stays put, so a terminator still ends the loop and a plain character
                // is still read after the "_".
                if (b2 >= 0x80) {
                    ++p;
                    // Undoes the split made in PackString: page 2 with byte 0xAC is 2 * 128 + 172
                    // - 128 = 300. A place past the table's entries counts as unresolved.
                    const unsigned int index = t * 128 + b2 - 0x80;
                    c = index < entries ? mEntryTable[index] : 0;
                }
            }
        }
        if (c == 0) {
            c = '_';
            ok = false;
        }
        out[n++] = static_cast<unsigned short>(c);
    }
    out[n] = 0;
    return ok;
}

bool LocalizerManager::PackedToUCS2(unsigned short *out, int maxChars, const char *packed) const {
    if (!out || maxChars <= 0)
        return false;
    bool ok = true;
    if (mWideCharHistogram) {
        ok = mWideCharHistogram->UnpackString(out, maxChars, packed);
    } else {
        // The cast through signed char sign-extends, so 0xE9 becomes 0xFFE9. UCS2ToPacked undoes
        // that by subtracting 0xFF00.
        int n = 0;
        for (const char *p = packed ? packed : ""; *p && n + 1 < maxChars; ++p)
            out[n++] = static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(*p)));
        out[n] = 0;
    }
    if (!ok)
        bPrintf(Tables::kUnpackFailed, packed);
    return ok;
}

bool LocalizerManager::UCS2ToPacked(char *out, int maxBytes, const unsigned short *wide) const {
    if (!out || maxBytes <= 0)
        return false;
    bool ok = true;
    if (mWideCharHistogram) {
        ok = mWideCharHistogram->PackString(out, maxBytes, wide);
    } else {
        // Without a table only the bytes that widen back to the same
        // character are kept.
        int n = 0;
        for (const unsigned short *p = wide; p && *p; ++p) {
            unsigned int c = *p;
            if (c > 0xFF7F)
                c -= 0xFF00;
            if (c > 0xFF) {
                ok = false;
                continue;
            }
            if (n + 1 >= maxBytes)
                break;
            out[n++] = static_cast<char>(c);
        }
        out[n] = 0;
    }
    if (!ok) {
        // The message takes a narrowed copy of at most 127 characters. ok turns false only while
        // reading non-null text, so UCS2ToAscii does fill this buffer.
        char ascii[128];
        UCS2ToAscii(ascii, sizeof(ascii), wide);
        bPrintf(Tables::kPackFailed, ascii);
    }
    return ok;
}

// Characters of 256 and up are left out rather than replaced, so the result can be shorter than
// the text. With a null argument or a max of 0, out is left as it was.
void LocalizerManager::UCS2ToAscii(char *out, unsigned int max, const unsigned short *wide) {
    if (!out || !wide || max == 0)
        return;
    unsigned int n = 0;
    for (const unsigned short *p = wide; *p && n + 1 < max; ++p)
        if (*p < 256)
            out[n++] = static_cast<char>(*p);
    out[n] = 0;
}

// Widens bytes as unsigned and uses no table: 0xE9 becomes 0x00E9, where PackedToUCS2 without a
// histogram gives 0xFFE9. A null input gives empty text.
void LocalizerManager::StrCpy(unsigned short *out, int size, const char *in) {
    if (!out || size <= 0)
        return;
    int n = 0;
    for (const char *p = in ? in : ""; *p && n + 1 < size; ++p)
        out[n++] = static_cast<unsigned char>(*p);
    out[n] = 0;
}

// Fills exactly n bytes, padding with zeros, and returns n rather than the text's length. Text of
// n or more characters leaves no terminator, so the caller has to add one.
int LocalizerManager::CopyString(char *out, const char *in, int n) {
    if (!out || n <= 0)
        return 0;
    int i = 0;
    for (; in && i < n && in[i]; ++i)
        out[i] = in[i];
    for (; i < n; ++i)
        out[i] = 0;
    return n;
}

// ---- Formats

const char *LocalizerManager::FormatText(unsigned int hash, const char *invalid, const char *fallback,
                                         int which) {
    const char *text = mLanguageType == eLANGUAGE_TYPE_LABELS ? nullptr : GetPackedString(hash, false);
    const unsigned int bit = 1u << which;
    if (text && *text) {
        // Clearing the bit lets a later loss of the text be printed again. Each Setup method
        // passes its own number, 0 to 4, and so has its own bit.
        mFormatsOnFallback &= ~bit;
        return text;
    }
    // Said once as loaded tables come to lack it; before any table loads
    // every format is the built-in one.
    if (mCategoryCount > 0 && !(mFormatsOnFallback & bit)) {
        bPrintf("%s\n", invalid);
        mFormatsOnFallback |= bit;
    }
    return fallback;
}

// Reads the separators out of a sample number: "XXX,XXX.XX" gives group length 3, "," between
// groups and "." before the decimals. Other characters only serve as places to count.
void LocalizerManager::SetupNumberFormat() {
    const char *f = FormatText(mNumberStringHash, Tables::kNumberInvalid, Tables::kNumberFallback, 0);
    NumberFormatInfo &number = mLanguageDetails.mNumberFormatting;
    // Stays -1 for a format with no separator, which turns grouping off when numbers are printed.
    number.mGroupLength = -1;
    number.mGroupChar = '-';
    number.mDecimalChar = '-';
    bool grouped = false;
    // The bound of 127 keeps i within the signed char that stores the group length.
    for (int i = 0; f[i] && i < 127; ++i) {
        const unsigned char c = static_cast<unsigned char>(f[i]);
        if (c != '.' && c != ',' && c != ' ' && c != kNonBreakingSpace)
            continue;
        if (!grouped) {
            grouped = true;
            number.mGroupLength = static_cast<signed char>(i);
            number.mGroupChar = static_cast<char>(c);
        } else {
            // Each later separator overwrites the one before, so the last one wins:
            // "XXX,XXX,XXX.XX" sets "," first and then ".".
            number.mDecimalChar = static_cast<char>(c);
        }
    }
}

// Reads a sample amount in which "X" is a digit. "$XXX,XXX.XX" gives the symbol "$" in front,
// group length 3, "," between groups and "." before two decimals.
void LocalizerManager::SetupCurrencyFormat() {
    const char *f = FormatText(mCurrencyStringHash, Tables::kCurrencyInvalid, Tables::kCurrencyFallback, 1);
    CurrencyFormatInfo &c = mLanguageDetails.mCurrencyFormatting;
    std::memset(c.mDollarSymbol, 0, sizeof(c.mDollarSymbol));
    c.mGroupLength = 3;
    c.mGroupChar = '-';
    c.mDecimalChar = '-';
    c.mDecimalWanted = false;
    c.mDollarSymbolBefore = false;
    const int length = static_cast<int>(std::strlen(f));
    int last = -1; // the last "X": what follows it is a symbol, not a separator
    for (int i = 0; i < length; ++i)
        if (f[i] == 'X')
            last = i;
    // Cuts a long symbol so that its terminator still fits.
    auto setSymbol = [&c](const char *from, int n) {
        if (n > CurrencyFormatInfo::kSymbolSize - 1)
            n = CurrencyFormatInfo::kSymbolSize - 1;
        std::memcpy(c.mDollarSymbol, from, static_cast<size_t>(n > 0 ? n : 0));
        c.mDollarSymbol[n > 0 ? n : 0] = 0;
    };
    int xs = 0;
    int separators = 0;
    int symbolLength = 0;
    // A format with no "X" leaves last at -1 and skips the loop, so the defaults above stand.
    for (int i = 0; i < length && last >= 0; ++i) {
        const unsigned char ch = static_cast<unsigned char>(f[i]);
        if (ch == 'X') {
            if (xs == 0) {
                // Everything before the first "X" is the symbol, spaces included, so its spacing
                // is printed along with it.
                c.mDollarSymbolBefore = i != 0;
                if (i != 0 && !c.mDollarSymbol[0]) {
                    setSymbol(f, i);
                    symbolLength = i;
                }
            }
            ++xs;
            continue;
        }
        if (xs == 0)
            continue; // the symbol written before the amount
        // A non-breaking space can separate groups or begin the symbol. After six digits with
        // fewer than two separators, or eight with two or more, it begins the symbol; after the
        // first three digits it falls through and becomes the group separator.
        if (ch == kNonBreakingSpace && !c.mDollarSymbol[0] &&
            ((xs == 6 && separators < 2) || (xs == 8 && separators >= 2))) {
            setSymbol(f + i, length - i);
            c.mDollarSymbolBefore = false;
            break;
        }
        if (i > last) {
            // Characters after the amount are its symbol.
            if (!c.mDollarSymbol[0]) {
                setSymbol(f + i, length - i);
                c.mDollarSymbolBefore = false;
            }
            break;
        }
        if (separators == 0) {
            c.mGroupChar = static_cast<char>(ch);
            // The symbol's length is taken off so that only digits count: in "$XXX,XXX" the comma
            // is at 4, giving 4 - 1 = 3.
            c.mGroupLength = static_cast<signed char>(i - symbolLength > 127 ? 127 : i - symbolLength);
        } else {
            c.mDecimalChar = static_cast<char>(ch);
            c.mDecimalWanted = true;
        }
        ++separators;
    }
}

namespace {

// A template field: the letters that mark it, and where its index, size and
// separator go.
struct TemplateField {
    // Any one of these characters marks the field, so "dD" accepts both cases.
    const char *Letters;
    signed char *Index;
    signed char *Size;
    // May be null for a field whose separator is not wanted.
    signed char *Separator;
};

// Scans a date or time format: each field's letters set its index (first
// one) and size (their count) and put `fill` into the template; other
// characters are copied. A field's separator is the character after it.
void ScanTemplate(const char *f, char *buffer, int size, char fill, TemplateField *fields, int count) {
    // An index left at -1 means the format lacks the field, and FormatDate and FormatTime then
    // skip it.
    for (int k = 0; k < count; ++k) {
        *fields[k].Index = -1;
        *fields[k].Size = 0;
        if (fields[k].Separator)
            *fields[k].Separator = 0;
    }
    // With "dd/mm/yyyy" and a fill of "0" the buffer becomes "00/00/0000". The day gets index 0,
    // size 2 and separator "/", the year index 6, size 4 and no separator.
    int i = 0;
    for (; f[i] && i < size - 1; ++i) {
        TemplateField *field = nullptr;
        // f[i] is nonzero here, which matters because strchr would also match the terminator of
        // Letters.
        for (int k = 0; k < count && !field; ++k)
            if (std::strchr(fields[k].Letters, f[i]))
                field = &fields[k];
        if (field) {
            if (*field->Index < 0)
                *field->Index = static_cast<signed char>(i);
            *field->Size = static_cast<signed char>(*field->Size + 1);
            buffer[i] = fill;
        } else {
            buffer[i] = f[i];
        }
    }
    buffer[i] = 0;
    for (int k = 0; k < count; ++k) {
        // Relies on a field's letters standing together, since index + n is taken as the place
        // right after them. A field that ends the text keeps separator 0.
        const int index = *fields[k].Index, n = *fields[k].Size;
        if (fields[k].Separator && index >= 0 && index + n < i)
            *fields[k].Separator = static_cast<signed char>(f[index + n]);
    }
}

} // namespace

void LocalizerManager::SetupDateFormat() {
    const char *f = FormatText(mDateStringHash, Tables::kDateInvalid, Tables::kDateFallback, 2);
    DateFormatInfo &d = mLanguageDetails.mDateFormatting;
    TemplateField fields[] = {{"dD", &d.mDayIndex, &d.mDaySize, &d.mDaySeparator},
                              {"mM", &d.mMonthIndex, &d.mMonthSize, &d.mMonthSeparator},
                              {"yY", &d.mYearIndex, &d.mYearSize, &d.mYearSeparator}};
    ScanTemplate(f, mDateFormatBuffer, kDateFormatSize, '0', fields, 3);
}

// "m" is the minutes here and the month in a date, so the two formats need field tables of their
// own. Digit places start as "-", which FormatTime can turn into "0" before it writes values.
void LocalizerManager::SetupTimeFormat() {
    const char *f = FormatText(mTimeStringHash, Tables::kTimeInvalid, Tables::kTimeFallback, 3);
    TimeFormatInfo &t = mLanguageDetails.mTimeFormatting;
    TemplateField fields[] = {{"h", &t.mHourIndex, &t.mHourSize, &t.mHourSeparator},
                              {"m", &t.mMinuteIndex, &t.mMinuteSize, &t.mMinuteSeparator},
                              {"s", &t.mSecondIndex, &t.mSecondSize, &t.mSecondSeparator},
                              {"f", &t.mFractionIndex, &t.mFractionSize, nullptr}};
    ScanTemplate(f, mTimeFormatBuffer, kTimeFormatSize, '-', fields, 4);
}

void LocalizerManager::SetupSortingOrder() {
    const char *f = FormatText(mSortOrderStringHash, Tables::kSortInvalid, Tables::kSortFallback, 4);
    // CopyString may use up all the bytes it is given, so it gets one fewer than the buffer and
    // the last is set to 0 here. The wide copy is then made from the finished packed one.
    CopyString(mSortOrderStringPacked, f, kSortOrderSize - 1);
    mSortOrderStringPacked[kSortOrderSize - 1] = 0;
    PackedToUCS2(mSortOrderStringUCS2, kSortOrderSize, mSortOrderStringPacked);
}

// ---- Numbers

void LocalizerManager::IntToString(char *at, int value, int digits, bool) {
    if (!at)
        return;
    unsigned int v = Magnitude(value);
    // Fills from the last place back, padding with zeros and adding no terminator, so it can write
    // into the middle of a template. Digits that don't fit are dropped from the front, as is the
    // sign: 2024 in two places gives "24".
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

// Writes value as the digits after a decimal point. A one-digit value gets a "0" in front, so 5
// reads as .05 and 47 as .47. In three places 47 gives "470", in one place it rounds to "5".
void LocalizerManager::DecimalToString(char *at, int value, int digits) {
    if (!at || digits <= 0)
        return;
    char all[16];
    int n = 0;
    unsigned int v = Magnitude(value);
    char reversed[12];
    int r = 0;
    do {
        reversed[r++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (r == 1)
        all[n++] = '0';
    while (r > 0)
        all[n++] = reversed[--r];
    int i = 0;
    for (; i < digits && i < n; ++i)
        at[i] = all[i];
    for (int k = i; k < digits; ++k)
        at[k] = '0';
    // The first digit left out decides the rounding. A carry past the first place would belong to
    // the unit before the point, which can't be reached from here, so 97 in one place gives "9".
    if (n > digits && all[digits] >= '5') {
        // A raised "9" carries; digits that are all "9" stay as they are.
        int k = digits - 1;
        while (k >= 0 && at[k] == '9')
            --k;
        if (k >= 0) {
            at[k] = static_cast<char>(at[k] + 1);
            for (int j = k + 1; j < digits; ++j)
                at[j] = '0';
        }
    }
}

int LocalizerManager::FormatNumber(char *out, int outSize, int value, bool) const {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    const NumberFormatInfo &f = mLanguageDetails.mNumberFormatting;
    char reversed[48];
    int n = 0;
    unsigned int v = Magnitude(value);
    int count = 0;
    do {
        // The separator goes in only once another digit is due, so none can lead the number: with
        // groups of three, 123456 gives "123,456".
        if (f.mGroupLength > 0 && count > 0 && count % f.mGroupLength == 0)
            reversed[n++] = f.mGroupChar;
        reversed[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
        ++count;
    } while (v);
    if (value < 0)
        o.Put('-');
    while (n > 0)
        o.Put(reversed[--n]);
    return o.Finish();
}

int LocalizerManager::FormatNumberInternal(char *out, int outSize, float value, bool, char groupChar,
                                           char groupLength, char decimalChar, unsigned int decimals) const {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    constexpr int kCapacity = 160;
    constexpr unsigned int kMaxDecimals = 40;
    // Keeps the text within kCapacity: a float has at most 39 whole digits, so 38 separators, the
    // decimal character and 40 decimals bring the total to 118.
    if (decimals > kMaxDecimals)
        decimals = kMaxDecimals;
    // Not a number, and the infinities, print as 0.
    double v = std::isfinite(value) ? std::fabs(static_cast<double>(value)) : 0.0;
    const bool negative = std::isfinite(value) && value < 0.0f;
    char text[kCapacity];
    int n = 0;
    double p = 1.0;
    int multiplications = 0;
    // Looks for the highest power of ten not above v. For 1234, p climbs to 10000 in four steps
    // and goes back to 1000, giving 4 digits; for 1000 it stops right there, also with 4.
    while (p < v) {
        p = p * 10.0;
        ++multiplications;
    }
    // Below 1 this step leaves multiplications at -1 and digits at 0, so the digit loop writes
    // nothing and the "0" after it stands for the whole part.
    if (p > v) {
        p = p * 0.1;
        --multiplications;
    }
    const int digits = multiplications + 1;
    for (int remaining = digits; remaining >= 1; --remaining) {
        // Where char is unsigned, a group length of -1 arrives as 255 and passes the first test,
        // but with at most 39 digits the remainder is never 0, so grouping stays off.
        if (groupLength >= 1 && remaining != digits && remaining % groupLength == 0)
            text[n++] = groupChar;
        const int d = Clamp(v / p);
        v = v - d * p;
        p = p * 0.1;
        text[n++] = static_cast<char>('0' + d);
    }
    if (digits <= 0)
        text[n++] = '0';
    if (decimals != 0) {
        text[n++] = decimalChar;
        for (unsigned int i = 0; i < decimals; ++i) {
            // Moves the next decimal into the units place and takes it off: 0.75 gives 7 and
            // leaves 0.5.
            v = v * 10.0;
            const int d = Clamp(v);
            v = v - d;
            text[n++] = static_cast<char>('0' + d);
        }
    }
    // v is now the part not printed, in units of the last digit. 9.75 with one decimal stands at
    // "9.7" with 0.5 left, and 5.0 >= 5.0 makes it "9.8".
    if (v * 10.0 >= 5.0)
        n = RoundUp(text, n, kCapacity);
    if (negative)
        o.Put('-');
    for (int i = 0; i < n; ++i)
        o.Put(text[i]);
    return o.Finish();
}

int LocalizerManager::FormatNumber(char *out, int outSize, float value, bool prefix,
                                   unsigned int decimals) const {
    const NumberFormatInfo &f = mLanguageDetails.mNumberFormatting;
    return FormatNumberInternal(out, outSize, value, prefix, f.mGroupChar, f.mGroupLength, f.mDecimalChar,
                                decimals);
}

int LocalizerManager::FormatCurrency(char *out, int outSize, float value, bool prefix) const {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    const CurrencyFormatInfo &c = mLanguageDetails.mCurrencyFormatting;
    // The sign goes ahead of the symbol, as in "-$12.50". The amount is therefore formatted from
    // its absolute value, which keeps a second sign from being added.
    if (std::isfinite(value) && value < 0.0f)
        o.Put('-');
    if (c.mDollarSymbolBefore)
        o.Put(c.mDollarSymbol);
    char amount[200];
    FormatNumberInternal(amount, sizeof(amount), std::fabs(value), prefix, c.mGroupChar, c.mGroupLength,
                         c.mDecimalChar, c.mDecimalWanted ? 2 : 0);
    o.Put(amount);
    if (!c.mDollarSymbolBefore)
        o.Put(c.mDollarSymbol);
    return o.Finish();
}

// ---- Dates and times

int LocalizerManager::FormatDate(char *out, int outSize, int day, int month, int year, bool prefix) const {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    const DateFormatInfo &d = mLanguageDetails.mDateFormatting;
    char text[kDateFormatSize];
    // Works on a copy, as the stored template must stay intact for later calls.
    std::memcpy(text, mDateFormatBuffer, sizeof(text));
    const int length = static_cast<int>(std::strlen(text));
    auto field = [&](signed char index, signed char size, signed char separator, int value) {
        // A field that the format lacks or that reaches past the text is passed over.
        if (index < 0 || index + size > length)
            return;
        if (index + size < length)
            text[index + size] = separator;
        IntToString(text + index, value, size, prefix);
    };
    // Day 5, month 3 and year 2024 over "00/00/0000" give "05/03/2024".
    field(d.mDayIndex, d.mDaySize, d.mDaySeparator, day);
    field(d.mMonthIndex, d.mMonthSize, d.mMonthSeparator, month);
    field(d.mYearIndex, d.mYearSize, d.mYearSeparator, year);
    for (int i = 0; i < length && text[i]; ++i)
        o.Put(text[i]);
    return o.Finish();
}

// Starts at the largest unit that has something to show, drops the template before it, then fits
// in a sign or removes a leading zero. With "hh:mm:ss.ff", no mode bits and leading zeros not
// kept, 0 hours, 5 minutes, 30 seconds and a fraction of 47 give "5:30.47".
int LocalizerManager::FormatTime(char *out, int outSize, int hours, int minutes, int seconds, int fraction,
                                 bool prefix, int mode) const {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    const TimeFormatInfo &t = mLanguageDetails.mTimeFormatting;
    const bool keep = mLanguageDetails.mKeepLeadingZeros;
    // Room for the sign put in front.
    char text[kTimeFormatSize + 2];
    std::memcpy(text, mTimeFormatBuffer, kTimeFormatSize);
    text[kTimeFormatSize] = text[kTimeFormatSize + 1] = 0;
    int length = static_cast<int>(std::strlen(text));
    if (mode & TIME_ZEROS)
        for (int i = 0; i < length; ++i)
            if (text[i] == '-')
                text[i] = '0';

    struct Field {
        signed char Index, Size;
        int Value;
    };
    const Field fields[3] = {{t.mHourIndex, t.mHourSize, hours},
                             {t.mMinuteIndex, t.mMinuteSize, minutes},
                             {t.mSecondIndex, t.mSecondSize, seconds}};
    auto present = [&](const Field &f) { return f.Index >= 0 && f.Index + f.Size <= length; };
    // Stays 3 if no unit is to be shown. A nonzero unit without a field passes its turn to the
    // next smaller one, but its value is not added to that one.
    int first = 3;
    if ((hours != 0 || (mode & TIME_HOURS)) && present(fields[0]))
        first = 0;
    else if ((hours != 0 || minutes != 0) && present(fields[1]))
        first = 1;
    else if ((hours != 0 || minutes != 0 || seconds != 0) && present(fields[2]))
        first = 2;
    const bool fractionShown = t.mFractionIndex >= 0 && t.mFractionIndex + t.mFractionSize <= length;

    char *start = text;
    int firstValue = 0;
    int leadingZeroAt = -1;
    if (first == 3) {
        // No unit to show: the seconds' short form.
        char shortForm[kTimeFormatSize + 2];
        int n = 0;
        // A fraction of 47 with "." after the seconds gives "0.47", or "00.47" if leading zeros
        // are kept.
        shortForm[n++] = '0';
        if (keep)
            shortForm[n++] = '0';
        if (fractionShown) {
            if (t.mSecondSeparator)
                shortForm[n++] = t.mSecondSeparator;
            int size = t.mFractionSize < kTimeFormatSize - n ? t.mFractionSize : kTimeFormatSize - n;
            DecimalToString(shortForm + n, fraction, size);
            n += size;
        }
        std::memcpy(text, shortForm, static_cast<size_t>(n));
        text[n] = 0;
        length = n;
    } else {
        // Units after the first are written even at 0, so 5 minutes exactly still shows its
        // seconds.
        for (int i = first; i < 3; ++i)
            if (present(fields[i]))
                IntToString(text + fields[i].Index, fields[i].Value, fields[i].Size, prefix);
        if (fractionShown)
            DecimalToString(text + t.mFractionIndex, fraction, t.mFractionSize);
        // Cutting at the field's own index relies on the larger units standing in front of it. If
        // the hours come first, any text ahead of them is kept.
        const int from = first == 0 ? 0 : fields[first].Index;
        start = text + from;
        length -= from;
        firstValue = fields[first].Value;
        if (fields[first].Size >= 2)
            leadingZeroAt = fields[first].Index - from;
    }
    // The ranges can overlap, hence memmove; the extra byte is the terminator.
    std::memmove(text, start, static_cast<size_t>(length) + 1);

    const char sign = (mode & TIME_MINUS) ? '-' : (mode & TIME_PLUS) ? '+' : 0;
    const bool small = firstValue < 10 && firstValue > -10;
    if (sign) {
        // A one-digit value without kept zeros lets the sign take the place of the leading zero:
        // "05:30" becomes "-5:30". Otherwise the text moves right, and its last character is
        // dropped to hold the width unless TIME_KEEP_LAST is set: "12:34.56" becomes "-12:34.5".
        if (!small || keep) {
            std::memmove(text + 1, text, static_cast<size_t>(length) + 1);
            length += 1;
            if (!(mode & TIME_KEEP_LAST))
                text[--length] = 0;
        }
    }
    // Runs after the shift for the sign, so the three characters are counted from the end that
    // step left. Without a sign "12:34.56" becomes "12:34".
    if (mode & TIME_DROP_THREE) {
        length = length >= 3 ? length - 3 : 0;
        text[length] = 0;
    }
    if (sign) {
        // The cut may have left nothing, so this makes a place for the sign.
        if (length == 0)
            text[length++] = 0;
        text[0] = sign;
        text[length] = 0;
    } else if (small && !keep && leadingZeroAt >= 0 && leadingZeroAt < length &&
               !(first == 0 && (mode & TIME_HOURS))) {
        // Closes the gap over the zero and brings the terminator along. The test against length is
        // needed because TIME_DROP_THREE may have cut that place away.
        std::memmove(text + leadingZeroAt, text + leadingZeroAt + 1,
                     static_cast<size_t>(length - leadingZeroAt));
        length -= 1;
    }
    for (int i = 0; i < length; ++i)
        o.Put(text[i]);
    return o.Finish();
}

// ---- Placeholders

int LocalizerManager::ParseFormat(const char *format) {
    int count = 0;
    for (const char *p = format; *p && count < kMaxFormatArguments;) {
        if (p[0] != '{' || p[1] == '{') {
            ++p;
            continue;
        }
        const char *colon = nullptr;
        // The number of decimals unless "." and one digit give another: "{0:f.2}" prints two.
        uint32_t precision = 3;
        const char *q = p + 1;
        for (; *q && *q != '}'; ++q) {
            if (*q == ':' && !colon)
                colon = q;
            else if (*q == '.' && q[1] >= '0' && q[1] <= '9')
                precision = static_cast<uint32_t>(q[1] - '0');
        }
        // Without a closing brace, a ":" or a digit before it, the text stays.
        if (*q != '}' || !colon || colon == p + 1 || colon[-1] < '0' || colon[-1] > '9') {
            ++p;
            continue;
        }
        StringFormatInfo &info = mStringFormatInfo[count++];
        info = StringFormatInfo{};
        // Only the one digit right before ":" counts, so numbers run from 0 to 9.
        info.mIndex = static_cast<uint32_t>(colon[-1] - '0');
        // The type must come right after ":", ahead of any precision.
        switch (colon[1]) {
        case 'd':
            info.mType = eFORMAT_ARG_INT;
            break;
        case 'f':
            info.mType = eFORMAT_ARG_FLOAT;
            break;
        case 'h':
            info.mType = eFORMAT_ARG_HASH;
            break;
        case '~':
            info.mType = eFORMAT_ARG_STRING_ID;
            break;
        case '$':
            info.mType = eFORMAT_ARG_CURRENCY;
            break;
        default:
            info.mType = eFORMAT_ARG_CHAR;
            break;
        }
        info.mPrecision = precision;
        // Points into the caller's string. FormatStringExplicit recognises a placeholder by this
        // address, so it must walk the same string that was parsed.
        info.mParamPtr = p;
        // Counts both braces, so "{0:f.2}" has length 7.
        info.mFormatLength = static_cast<uint32_t>(q - p + 1);
        p = q + 1;
    }
    // Placeholders beyond kMaxFormatArguments are not recorded and are printed as literal text.
    return count;
}

int LocalizerManager::FormatStringExplicit(char *out, int outSize, const char *format,
                                           const FormatArgument *args, int numArgs) {
    Out o(out, outSize);
    if (!out || outSize <= 0)
        return 0;
    if (!format)
        return o.Finish();
    // The result lives in members that each call overwrites, so one object can't format two
    // strings at the same time.
    mNumStringFormatInfo = ParseFormat(format);
    uint32_t highest = 0;
    for (int i = 0; i < mNumStringFormatInfo; ++i)
        if (mStringFormatInfo[i].mIndex > highest)
            highest = mStringFormatInfo[i].mIndex;
    // Each number used takes the next argument; a number nobody uses takes none.
    int next = 0;
    // With "{3:d} of {1:d}" and the arguments 10 and 20, number 1 takes 10 and number 3 takes 20,
    // which prints "20 of 10".
    for (uint32_t number = 0; number <= highest && mNumStringFormatInfo > 0; ++number) {
        bool used = false;
        for (int i = 0; i < mNumStringFormatInfo; ++i)
            used = used || mStringFormatInfo[i].mIndex == number;
        if (!used)
            continue;
        const FormatArgument *a = args && next < numArgs ? &args[next] : nullptr;
        if (!a)
            bPrintf("Localizer: \"%s\" has no argument for {%u}\n", format, number);
        ++next;
        for (int i = 0; i < mNumStringFormatInfo; ++i) {
            StringFormatInfo &info = mStringFormatInfo[i];
            if (info.mIndex != number)
                continue;
            // Clears what an earlier use left. Without an argument an integer then prints as 0 and
            // text as nothing.
            info.mData.mInt32 = 0;
            info.mText = nullptr;
            if (!a)
                continue;
            switch (info.mType) {
            case eFORMAT_ARG_INT:
            case eFORMAT_ARG_HASH:
                // Clamps first, since converting a double outside the int range is undefined: 1e12
                // gives 2147483647. NaN does too, because fmin returns its other operand.
                info.mData.mInt32 =
                    a->mKind == FormatArgument::kInt ? a->mInt32
                    : a->mKind == FormatArgument::kDouble
                        ? static_cast<int32_t>(std::fmax(std::fmin(a->mDouble, 2147483647.0), -2147483648.0))
                        : 0;
                break;
            case eFORMAT_ARG_FLOAT:
            case eFORMAT_ARG_CURRENCY:
                info.mData.mDouble = a->mKind == FormatArgument::kDouble ? a->mDouble
                                     : a->mKind == FormatArgument::kInt  ? a->mInt32
                                                                         : 0.0;
                break;
            default:
                // A number given for a text placeholder is not converted and prints nothing.
                info.mText = a->mKind == FormatArgument::kText ? a->mText : nullptr;
                break;
            }
        }
    }
    // ParseFormat stored the placeholders in the order they appear, so one cursor moving forward
    // is enough.
    int next_placeholder = 0;
    // Holds printed numbers and amounts only. Text is written from where it lies and may be
    // longer.
    char piece[256];
    for (const char *p = format; *p;) {
        if (next_placeholder < mNumStringFormatInfo && p == mStringFormatInfo[next_placeholder].mParamPtr) {
            const StringFormatInfo &info = mStringFormatInfo[next_placeholder++];
            piece[0] = 0;
            const char *text = piece;
            switch (info.mType) {
            case eFORMAT_ARG_INT:
                FormatNumber(piece, sizeof(piece), static_cast<int>(info.mData.mInt32), false);
                break;
            case eFORMAT_ARG_FLOAT:
                FormatNumber(piece, sizeof(piece), static_cast<float>(info.mData.mDouble), false,
                             info.mPrecision);
                break;
            case eFORMAT_ARG_CURRENCY:
                FormatCurrency(piece, sizeof(piece), static_cast<float>(info.mData.mDouble), false);
                break;
            case eFORMAT_ARG_HASH:
                text = GetPackedString(static_cast<unsigned int>(info.mData.mInt32), true);
                break;
            case eFORMAT_ARG_STRING_ID:
                text = info.mText ? GetPackedString(info.mText, true) : nullptr;
                break;
            default:
                text = info.mText;
                break;
            }
            // Goes straight to the output, so braces inside inserted text are not taken as
            // placeholders.
            o.Put(text);
            p += info.mFormatLength;
            continue;
        }
        o.Put(*p++);
    }
    return o.Finish();
}

int LocalizerManager::FormatStringExplicit(char *out, int outSize, unsigned int formatHash,
                                           const FormatArgument *args, int numArgs) {
    return FormatStringExplicit(out, outSize, GetPackedString(formatHash, true), args, numArgs);
}

} // namespace Qiv::Localizer
