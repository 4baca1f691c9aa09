/*
 * Loads a UTF-16 text into one owned buffer and hands out its lines as pointers into that buffer.
 * Loading copies the bytes, brings them to the machine's byte order and overwrites line ends with
 * zeros, so each line becomes a terminated string. First and Next then walk the buffer with one
 * shared cursor, and LineWrap makes more lines by zeroing spaces. Pointers to lines are valid
 * until Unload, another load or destruction.
 */
#include "Frontend/Localization/UnicodeFile.hpp"

#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace {
constexpr unsigned short kByteOrderMark = 0xFEFF;
constexpr unsigned short kSwappedByteOrderMark = 0xFFFE;
} // namespace

UnicodeFile::~UnicodeFile() {
    Unload();
}

bool UnicodeFile::Load(const char *name) {
    Unload();
    int size = 0;
    void *bytes = name ? bGetFile(name, &size, 0) : nullptr;
    if (!bytes)
        return false;
    const bool ok = LoadFromMemory(bytes, size, name);
    bFree(bytes);
    return ok;
}

// An empty input (size 0) succeeds with a buffer that holds just the terminator, and First then
// gives null.
bool UnicodeFile::LoadFromMemory(const void *bytes, int size, const char *name) {
    Unload();
    if ((!bytes && size != 0) || size < 0)
        return false;
    const int chars = size / 2;
    if (size % 2)
        bPrintf("UnicodeFile: \"%s\": %d bytes, the last half character is left out\n", name ? name : "",
                size);
    // One more character than the file: the last line's terminator.
    data_ = static_cast<unsigned short *>(bMalloc((chars + 1) * 2, 0));
    if (!data_) {
        bPrintf("UnicodeFile: \"%s\": no memory for %d characters\n", name ? name : "", chars);
        return false;
    }
    if (chars > 0)
        std::memcpy(data_, bytes, static_cast<size_t>(chars) * 2);
    data_[chars] = 0;
    end_ = data_ + chars;
    // With no cursor, Next gives null until First has been called.
    next_ = nullptr;
    // Swapping comes before FixEOLs: in swapped text a line feed reads as 0x0A00 and would not
    // match 10.
    if (chars > 0 && data_[0] == kSwappedByteOrderMark)
        FixEndian();
    FixEOLs();
    return true;
}

void UnicodeFile::Unload() {
    if (data_)
        bFree(data_);
    data_ = next_ = end_ = nullptr;
}

void UnicodeFile::FixEndian() {
    for (unsigned short *p = data_; p < end_; ++p)
        *p = static_cast<unsigned short>((*p >> 8) | (*p << 8));
}

// A carriage return and line feed pair leaves two zeros in a row, which Next skips as one gap;
// blank lines vanish in the same way.
void UnicodeFile::FixEOLs() {
    for (unsigned short *p = data_; p < end_; ++p)
        if (*p == 10 || *p == 13)
            *p = 0;
}

const unsigned short *UnicodeFile::First() {
    next_ = nullptr;
    if (!data_ || data_ == end_)
        return nullptr;
    unsigned short *p = data_;
    if (*p == kByteOrderMark)
        ++p;
    if (p >= end_)
        return nullptr;
    next_ = p;
    return next_;
}

// Walks to the end of the current line, then past the run of zeros after it. Both loops stop at
// end_.
const unsigned short *UnicodeFile::Next() {
    if (!next_)
        return nullptr;
    unsigned short *p = next_;
    while (p < end_ && *p)
        ++p;
    while (p < end_ && !*p)
        ++p;
    next_ = p < end_ ? p : nullptr;
    return next_;
}

// Uses the same cursor as First and Next, so a caller's own walk has to start again with First
// afterwards. Pieces cut from a line are visited again by Next as lines of their own.
void UnicodeFile::LineWrap(int width) {
    for (const unsigned short *line = First(); line; line = Next()) {
        // Lines lie in data_: the walk hands them out read-only.
        unsigned short *p = data_ + (line - data_);
        int count = 0;
        unsigned short *cut = nullptr;
        for (; *p; ++p) {
            ++count;
            // Remembers the first space of the latest gap. The count test keeps p[-1] inside the
            // line, and a leading space is no place to cut.
            if (count >= 2 && *p == ' ' && p[-1] != ' ')
                cut = p;
            // Without a remembered space nothing is cut, so a single long word stays whole even
            // beyond width.
            if (count >= width && cut) {
                unsigned short *q = cut;
                // The whole run of spaces is zeroed, so that the next piece starts at a word.
                while (*q == ' ')
                    *q++ = 0;
                count = static_cast<int>(p - q);
                cut = nullptr;
            }
        }
    }
}
