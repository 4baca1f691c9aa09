/*
 * Stores the 16-bit text of string objects, converts it from and to 8-bit text, and tracks when a
 * label or text change needs the object refreshed. FEWideString owns a growing, zero-terminated
 * buffer; assignments go through AllocateString, then CopyString. FEString adds the label and its
 * hash, raises FF_DirtyCode on changes and reports label changes to one callback shared by all
 * strings.
 */
#include "FEng/FEString.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEStringTables.hpp"
#include "FEng/FEngStandard.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>

FEStringLabelCallback *FEString::pLabelCallback = nullptr;

namespace {

short *NewText(uint32_t chars) {
    // The count excludes the terminator, hence one extra element; the first is zeroed so the new
    // buffer already reads as empty text.
    auto *text = static_cast<short *>(FEngMalloc((chars + 1) * sizeof(short)));
    text[0] = 0;
    return text;
}

} // namespace

FEWideString::FEWideString(const short *text) {
    *this = text;
    // The assignment reserved one more than the text length; the recorded length is set back to
    // the text itself, so "abc" records 3, not 4.
    mulBufferLength = Length();
}

FEWideString::FEWideString(const char *text) {
    *this = text;
    mulBufferLength = Length();
}

FEWideString::FEWideString(const FEWideString &src) {
    *this = src.mpsString;
    mulBufferLength = Length();
}

FEWideString::~FEWideString() {
    bFree(mpsString);
}

FEWideString &FEWideString::operator=(const short *text) {
    // Null leaves the present text alone, and assigning the own buffer must stop here because
    // AllocateString could free it.
    if (!text || text == mpsString)
        return *this;
    uint32_t n = GetStringLength(text);
    CopyString(AllocateString(n + 1), text);
    return *this;
}

FEWideString &FEWideString::operator=(const FEWideString &src) {
    if (this != &src)
        *this = src.mpsString;
    return *this;
}

FEWideString &FEWideString::operator=(const char *text) {
    if (!text)
        return *this;
    constexpr int kWork = 2048;
    unsigned short work[kWork];
    work[0] = 0;
    Localize::PackedStringToWideString(work, kWork, text);
    // Whatever the conversion wrote, the last slot ends the text, so at most 2047 units are kept.
    work[kWork - 1] = 0;
    return *this = reinterpret_cast<const short *>(work);
}

void FEWideString::SetLength(uint32_t n) {
    uint32_t have = Length();
    // The test is against the text, not the buffer: with "ab" in a buffer of 10, a request for 5
    // reallocates to 5. Text is never cut, since a request no longer than it returns here.
    if (have >= n && mpsString)
        return;
    short *text = NewText(n);
    if (mpsString)
        std::memcpy(text, mpsString, (have + 1) * sizeof(short));
    bFree(mpsString);
    mpsString = text;
    mulBufferLength = n;
}

short *FEWideString::AllocateString(uint32_t n) {
    if (!mpsString || mulBufferLength < n)
        SetLength(n);
    return mpsString;
}

uint32_t FEWideString::GetStringLength(const short *text) {
    uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

void FEWideString::CopyString(short *dst, const short *src) {
    if (!dst)
        return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    uint32_t i = 0;
    for (; src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

void FEWideString::CopyString(short *dst, const short *src, uint32_t n) {
    if (!dst || n == 0)
        return;
    uint32_t i = 0;
    // n includes the terminator: "hello" with n = 4 copies "hel" and a zero.
    for (; src && i + 1 < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

uint32_t GenerateEscapeSequence(char *out, uint32_t outSize, const char *name, unsigned int value) {
    if (!out || outSize == 0)
        return 0;
    char digits[12];
    int nd = 0;
    // Digits come out lowest first and are written back in reverse; the do loop makes 0 yield one
    // digit.
    do {
        digits[nd++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    uint32_t at = 0;
    auto put = [&](char c) {
        // Characters that don't fit are dropped, with one byte held for the terminator: "r" and
        // 128 need 7 bytes, and with outSize 4 only "\r1" is written.
        if (at + 1 < outSize)
            out[at++] = c;
    };
    put('\\');
    for (const char *p = name; p && *p; ++p)
        put(*p);
    while (nd > 0)
        put(digits[--nd]);
    put('\\');
    out[at] = 0;
    return at;
}

void FEWideString::ConvertFromSpecial(char *out, uint32_t outSize) const {
    if (!out || outSize == 0)
        return;
    uint32_t at = 0;
    for (const short *p = mpsString; p && *p; ++p) {
        auto c = static_cast<unsigned short>(*p);
        if (!(c & 0x8000)) {
            if (at + 1 >= outSize)
                break;
            out[at++] = static_cast<char>(c & 0xFF);
            continue;
        }
        // The control character is its high byte; the low byte is its parameter.
        for (const FESpecialColorCharacter &s : SpecialColorCharacters) {
            if ((c & 0xFF00) == s.Code) {
                // 0x8180 matches 0x8100, "r", and becomes "\r128\". The returned count excludes
                // the terminator, so at stays below outSize; codes not in the table produce
                // nothing.
                at += GenerateEscapeSequence(out + at, outSize - at, s.Name, c & 0xFFu);
                break;
            }
        }
    }
    out[at] = 0;
}

FEString::FEString(const FEString &src, bool bReference)
    : FEObject(src, bReference), string(src.string), Format(src.Format), Leading(src.Leading),
      MaxWidth(src.MaxWidth) {
    SetLabel(src.pLabelName);
    // Copying the text recorded only its own length; this restores the source's larger reserve, if
    // it had one.
    string.SetLength(src.string.mulBufferLength);
}

FEString::~FEString() {
    bFree(pLabelName);
}

void FEString::SetLabel(const char *label) {
    bFree(pLabelName);
    pLabelName = label ? FEngStrDup(label) : nullptr;
    // Without a label the hash returns to its initial all-ones value.
    LabelHash = label ? FEHashUpper(label) : 0xFFFFFFFFu;
    Flags |= FF_DirtyCode;
    if (pLabelCallback)
        pLabelCallback->LabelChanged(this);
}

void FEString::SetLabelHash(uint32_t hash) {
    // Only a different hash marks the object dirty, but the callback hears of every call.
    if (hash != LabelHash)
        Flags |= FF_DirtyCode;
    LabelHash = hash;
    if (pLabelCallback)
        pLabelCallback->LabelChanged(this);
}

void FEString::SetString(const short *text) {
    if (!text)
        return;
    const short *cur = string.GetString();
    uint32_t i = 0;
    bool same = cur != nullptr;
    if (same) {
        for (; text[i] && cur[i] == text[i]; ++i) {
        }
        // Both texts must end together: "ab" against a current "abc" stops at the new terminator
        // and counts as different.
        same = text[i] == cur[i];
    }
    if (!same)
        Flags |= FF_DirtyCode;
    string = text;
}

void FEString::SetString(const char *text) {
    if (!text)
        return;
    const short *cur = string.GetString();
    bool same = cur != nullptr;
    uint32_t i = 0;
    if (same) {
        // The byte is widened unsigned, or 0xE9 would become 0xFFE9 and never match the stored
        // 0x00E9.
        for (; text[i] && static_cast<unsigned short>(cur[i]) == static_cast<unsigned char>(text[i]); ++i) {
        }
        same = text[i] == 0 && cur[i] == 0;
    }
    if (!same)
        Flags |= FF_DirtyCode;
    string = text;
}
