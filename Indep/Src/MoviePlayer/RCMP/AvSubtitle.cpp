/*
 * Turns a subtitle script in memory into an array of AV_SUBTITLE records. Init drops the old
 * array, counts line feeds to size the new one, and maps header columns to keywords with Search.
 * It then walks the rows cell by cell, and Set parses each known cell with Number or Justify and
 * stores it in the row's record. The records are built in a block from the rcmp_sys hooks, so
 * Release destroys them by hand before giving the block back.
 */
#include "MoviePlayer/RCMP/AvSubtitle.hpp"

#include "MoviePlayer/RCMP/RCMP.hpp"

#include <climits>
#include <new>

namespace RCMP {

namespace {

// The values index kNames and the column table in Init, so both lists must keep the same order.
enum Keyword { FRAME, STRINGID, X, Y, WIDTH, HEIGHT, JUSTIFY_X, JUSTIFY_Y, SHAPE, A, R, G, B, kKeywords };

// In this order: the first that matches at a place wins.
constexpr const char *kNames[kKeywords] = {"FRAME",     "STRINGID", "X", "Y", "WIDTH", "HEIGHT", "JUSTIFY_X",
                                           "JUSTIFY_Y", "SHAPE",    "A", "R", "G",     "B"};
// The position of a name is its JUSTIFY_ENUM value: LEFT is at 3, as JUST_LEFT is.
constexpr const char *kJustify[5] = {"RIGHT", "TOP", "CENTER", "LEFT", "BOTTOM"};

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char Upper(uint8_t c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

// The keyword found first from `at` (white space skipped), or -1. Like the
// script's reader it looks past cells and lines.
int Search(const uint8_t *t, unsigned int n, unsigned int at) {
    while (at < n && IsSpace(t[at]))
        ++at;
    for (; at < n; ++at)
        for (int k = 0; k < kKeywords; ++k) {
            const char *w = kNames[k];
            unsigned int i = 0;
            while (w[i] && at + i < n && t[at + i] == static_cast<uint8_t>(w[i]))
                ++i;
            if (!w[i])
                return k;
        }
    return -1;
}

// A decimal number at the start of [from, to), as strtol reads one; false
// when no digit is there.
bool Number(const uint8_t *t, unsigned int from, unsigned int to, long &value) {
    while (from < to && IsSpace(t[from]))
        ++from;
    bool negative = false;
    if (from < to && (t[from] == '+' || t[from] == '-'))
        negative = t[from++] == '-';
    if (from >= to || t[from] < '0' || t[from] > '9')
        return false;
    // Past the range strtol gives its limit; the digits are still read.
    const unsigned long limit = negative ? 0ul - static_cast<unsigned long>(LONG_MIN) : LONG_MAX;
    unsigned long v = 0;
    for (; from < to && t[from] >= '0' && t[from] <= '9'; ++from) {
        // Tests before multiplying so v cannot wrap. With a limit of 2147483647 and v at
        // 214748364, a digit 7 gives the limit exactly, while an 8 is clamped to it. Once clamped,
        // v stays there for the remaining digits.
        const unsigned long digit = t[from] - '0';
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }
    // The magnitude of LONG_MIN does not fit a long, so that case is returned directly instead of
    // being negated.
    value = negative ? (v == limit ? LONG_MIN : -static_cast<long>(v)) : static_cast<long>(v);
    return true;
}

// The justify name of the cell (up to a TAB, CR or LF), or -1.
int Justify(const uint8_t *t, unsigned int from, unsigned int to) {
    unsigned int end = from;
    while (end < to && t[end] != '\t' && t[end] != '\r' && t[end] != '\n')
        ++end;
    for (int j = 0; j < 5; ++j) {
        const char *w = kJustify[j];
        unsigned int i = 0;
        while (w[i] && from + i < end && Upper(t[from + i]) == w[i])
            ++i;
        // The whole cell must match: "left" gives 3, but "LEFT" followed by a space gives -1.
        if (!w[i] && from + i == end)
            return j;
    }
    return -1;
}

// Stores one cell into the record. A cell that does not parse changes nothing, so the record keeps
// the value it came in with.
void Set(AV_SUBTITLE &s, int keyword, const uint8_t *t, unsigned int from, unsigned int to) {
    if (keyword == JUSTIFY_X || keyword == JUSTIFY_Y) {
        const int j = Justify(t, from, to);
        if (j < 0)
            return;
        const auto value = static_cast<AV_SUBTITLE::JUSTIFY_ENUM>(j);
        keyword == JUSTIFY_X ? s.SetJustifyX(value) : s.SetJustifyY(value);
        return;
    }
    long v = 0;
    if (!Number(t, from, to, v))
        return;
    // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF, and the cast back for X and Y makes it -1
    // again. The colour setters keep only the low 8 bits, so 256 is stored as 0.
    const auto u = static_cast<uint32_t>(static_cast<unsigned long>(v));
    switch (keyword) {
    case FRAME:
        s.SetFrameNumber(u);
        break;
    case STRINGID:
        s.SetStrID(u);
        break;
    case X:
        s.SetPosX(static_cast<int32_t>(u));
        break;
    case Y:
        s.SetPosY(static_cast<int32_t>(u));
        break;
    case WIDTH:
        s.SetWidth(u);
        break;
    case HEIGHT:
        s.SetHeight(u);
        break;
    case SHAPE:
        s.SetShapeIndex(u);
        break;
    case A:
        s.SetA(u);
        break;
    case R:
        s.SetR(u);
        break;
    case G:
        s.SetG(u);
        break;
    case B:
        s.SetB(u);
        break;
    default:
        break;
    }
}

} // namespace

void AV_SUBTITLE_ARRAY::Release() {
    if (mSubTitle) {
        for (unsigned int i = 0; i < mNumberOfSubtitle; ++i)
            mSubTitle[i].~AV_SUBTITLE();
        if (rcmp_sys.FreeMemFunc)
            rcmp_sys.FreeMemFunc(mSubTitle);
    }
    // Cleared so that a second Release, or the one at the start of Init, finds nothing to free.
    mSubTitle = nullptr;
    mNumberOfSubtitle = 0;
}

void AV_SUBTITLE_ARRAY::Init(void *text, unsigned int length) {
    Release();
    const auto *t = static_cast<const uint8_t *>(text);
    if (!t || Search(t, length, 0) < 0)
        return;
    unsigned int feeds = 0;
    for (unsigned int i = 0; i < length; ++i)
        feeds += t[i] == '\n';
    // The header's line feed is not a row: a header and three rows, each ended by a line feed,
    // make four feeds and n = 3.
    const unsigned int n = feeds > 0 ? feeds - 1 : 0;
    if (n == 0 || !rcmp_sys.AllocMemFunc)
        return;
    // Past what a size can say: no subtitles.
    if (n > 0x7FFFFFFFu / sizeof(AV_SUBTITLE))
        return;
    void *block =
        rcmp_sys.AllocMemFunc("", static_cast<int>(n * sizeof(AV_SUBTITLE)), 0, 0, rcmp_sys.m_DefaultMemDir);
    if (!block)
        return;
    mSubTitle = static_cast<AV_SUBTITLE *>(block);
    for (unsigned int i = 0; i < n; ++i)
        new (&mSubTitle[i]) AV_SUBTITLE();
    mNumberOfSubtitle = n;
    // An empty first line names no columns, so the records keep their default values.
    if (t[0] == '\n')
        return;
    int column[kKeywords];
    // A keyword the header lacks stays at -1, which no column number equals.
    for (int &c : column)
        c = -1;
    unsigned int at = 0;
    int col = 0;
    for (;;) {
        // Search may run on into later cells. For the header "NOTE", TAB, "FRAME", column 0 also
        // finds FRAME, and then column 1 overwrites the entry, leaving FRAME at 1.
        const int k = Search(t, length, at);
        if (k >= 0)
            column[k] = col;
        while (at < length && t[at] != '\t' && t[at] != '\n')
            ++at;
        if (at >= length || t[at] == '\n')
            break;
        ++at;
        ++col;
    }
    // The keyword of each column (the later column of a keyword found twice).
    auto keywordOf = [&](int c) {
        for (int k = 0; k < kKeywords; ++k)
            if (column[k] == c)
                return k;
        return -1;
    };
    ++at; // past the header's line feed
    for (unsigned int row = 0; row < n && at <= length; ++row) {
        if (row > 0)
            mSubTitle[row] = mSubTitle[row - 1];
        // With columns FRAME and X, a row of 10 and 40 followed by a row of 20 and an empty cell
        // gives the second record frame 20 and X 40.
        int c = 0;
        for (;;) {
            unsigned int end = at;
            while (end < length && t[end] != '\t' && t[end] != '\n')
                ++end;
            const int k = keywordOf(c);
            if (k >= 0)
                Set(mSubTitle[row], k, t, at, end);
            at = end + 1;
            if (end >= length || t[end] == '\n')
                break;
            ++c;
        }
    }
}

} // namespace RCMP
