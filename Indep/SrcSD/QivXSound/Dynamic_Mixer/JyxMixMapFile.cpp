/*
 * Proves the layout of a mix-map image before its own counts and offsets are relied on. The
 * exported function builds a Checker over the bytes; Run tests the file header and state table,
 * collects where each region starts, and then walks the sections of each state that is present,
 * record by record. A section ends at the next collected start, so the starts must be gathered and
 * sorted before the first section is walked. The first problem stops the walk, and its text names
 * the state, section and field.
 */
#include "QivXSound/Dynamic_Mixer/JyxMixMapFile.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Serves one image for one run. mState and mSection hold the place the walk has reached, so Fail
// can name it without being told; they have to be set before the checks they describe.
class Checker {
public:
    Checker(const uint8_t *image, int size, char *problem, int problemSize)
        : mImage(image), mSize(size), mProblem(problem), mProblemSize(problemSize) {}

    bool Run();

private:
    // Makes no bounds check, so the caller must first prove the four bytes with Inside or Section.
    // Copying through memcpy works at any alignment, but the word keeps the host's byte order,
    // which has to match the little-endian file.
    int32_t Word(int64_t at) const {
        int32_t w = 0;
        std::memcpy(&w, mImage + at, 4);
        return w;
    }
    // The attribute counts the hidden object pointer as argument 1, so the format is argument 3
    // and its values start at 4. The result is false in every case, which lets a check end with a
    // single return statement.
    bool Fail(const char *field, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // [at, at + bytes) lies inside [from, to).
    static bool Inside(int64_t at, int64_t bytes, int64_t from, int64_t to) {
        // The sums are 64-bit, so a large offset plus a size can't wrap round to a small value
        // that would pass.
        return bytes >= 0 && at >= from && at + bytes <= to;
    }
    // Where the region starting at `at` must end: the next region's start.
    int64_t EndOf(int64_t at) const {
        // The search wants a start strictly above `at`, so a region does not end at its own start.
        // With starts 0, 16, 24 and 56, the region at 24 ends at 56 and the one at 56 ends at the
        // file's size.
        auto next = std::upper_bound(mStarts.begin(), mStarts.end(), at);
        return next == mStarts.end() ? mSize : *next;
    }
    bool CheckState(int s, int64_t header);
    bool Section(int64_t header, int32_t offset, const char *name, int64_t *start, int64_t *end,
                 int headerBytes = 16);

    const uint8_t *mImage;
    int64_t mSize;
    char *mProblem;
    int mProblemSize;
    int mState = -1;
    const char *mSection = "header";
    std::vector<int64_t> mStarts;
};

bool Checker::Fail(const char *field, const char *format, ...) {
    char what[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    if (mState < 0)
        std::snprintf(mProblem, static_cast<size_t>(mProblemSize), "%s, %s: %s", mSection, field, what);
    else
        std::snprintf(mProblem, static_cast<size_t>(mProblemSize), "state %d, %s, %s: %s", mState, mSection,
                      field, what);
    return false;
}

bool Checker::Section(int64_t header, int32_t offset, const char *name, int64_t *start, int64_t *end,
                      int headerBytes) {
    mSection = name;
    *start = -1;
    // An offset of -1 means that the state has no such section. This succeeds with *start at -1
    // and *end left unset, so callers must test the start before using the end.
    if (offset == -1)
        return true;
    // Offsets count from the state's header, not from the file's start. Once the header bytes are
    // proven to lie in the file, callers may read the section's count at once.
    const int64_t at = header + offset;
    if (offset < 0 || at % 4 != 0 || !Inside(at, headerBytes, 0, mSize))
        return Fail("offset", "%d from the state's header leaves no section inside the %lld bytes", offset,
                    static_cast<long long>(mSize));
    *start = at;
    *end = EndOf(at);
    return true;
}

bool Checker::Run() {
    if (mSize < 16)
        return Fail("size", "%lld bytes hold no header", static_cast<long long>(mSize));
    const int32_t states = Word(4), table = Word(8);
    if (states < 0 || states > kMaxMixMapStates)
        return Fail("NumStates", "%d (a map holds 0 to %d)", states, kMaxMixMapStates);
    mSection = "state table";
    if (table < 16 || table % 4 != 0 || !Inside(table, 4LL * states, 0, mSize))
        return Fail("StateTableOffset", "%d: %d entries do not lie inside the %lld bytes", table, states,
                    static_cast<long long>(mSize));
    // Every region's start, so that each section ends where the next begins.
    mStarts = {0, table};
    // This first pass only gathers starts. A section may be followed by one that belongs to
    // another state, so no end is known until all states have been visited.
    for (int s = 0; s < states; ++s) {
        const int32_t at = Word(table + 4LL * s);
        if (at == -1)
            continue;
        mState = s;
        if (at < 16 || at % 4 != 0 || !Inside(at, 32, 0, mSize))
            return Fail("state offset", "%d leaves no 32-byte state header inside the file", at);
        mStarts.push_back(at);
        // Words 1 to 6 of the state header are its section offsets. Absent ones and those past the
        // file are skipped here; Section treats the former as empty and reports the latter.
        for (int k = 1; k <= 6; ++k) {
            const int32_t off = Word(at + 4LL * k);
            if (off >= 0 && at + static_cast<int64_t>(off) < mSize)
                mStarts.push_back(at + off);
        }
    }
    // EndOf uses a binary search, which needs sorted starts.
    std::sort(mStarts.begin(), mStarts.end());
    mStarts.erase(std::unique(mStarts.begin(), mStarts.end()), mStarts.end());
    for (int s = 0; s < states; ++s) {
        const int32_t at = Word(table + 4LL * s);
        mState = s;
        if (at != -1 && !CheckState(s, at))
            return false;
    }
    return true;
}

bool Checker::CheckState(int, int64_t header) {
    int64_t from, to;
    // Mix controls.
    if (!Section(header, Word(header + 4), "mix controls", &from, &to))
        return false;
    if (from >= 0) {
        const int32_t n = Word(from);
        if (n < 0)
            return Fail("NumMixCtls", "%d", n);
        // The count needs no upper limit of its own: each record takes at least 8 bytes, so a
        // count that is too high soon fails the Inside test.
        int64_t at = from + 16;
        for (int i = 0; i < n; ++i) {
            // The fixed part is proven first because it holds the count that gives the record's
            // full size. With 3 scales, the record takes 8 + 12 = 20 bytes.
            if (!Inside(at, 8, from, to))
                return Fail("record", "control %d of %d runs past its section", i, n);
            const uint32_t count = (static_cast<uint32_t>(Word(at + 4)) >> 16) & 0x1F;
            if (count > 15)
                return Fail("scale count", "control %d has %u scales (at most 15)", i, count);
            if (!Inside(at, 8 + 4LL * count, from, to))
                return Fail("record", "control %d's %u scales run past its section", i, count);
            at += 8 + 4LL * count;
        }
    }
    // 3D mix controls.
    if (!Section(header, Word(header + 8), "3D mix controls", &from, &to))
        return false;
    if (from >= 0) {
        const int32_t n = Word(from);
        if (n < 0)
            return Fail("Num3DMixCtls", "%d", n);
        int64_t at = from + 16;
        for (int i = 0; i < n; ++i) {
            if (!Inside(at, 4, from, to))
                return Fail("record", "control %d of %d runs past its section", i, n);
            const int cameras = Num3DCameraBlocks(static_cast<uint32_t>(Word(at)));
            if (cameras < 1)
                return Fail("camera count", "control %d has no camera block", i);
            if (!Inside(at, 4 + 24LL * cameras, from, to))
                return Fail("record", "control %d's %d camera blocks run past its section", i, cameras);
            // Update3DMixCtls falls back to the block for camera state 0 when none matches the
            // current camera, so each control must have one.
            bool fallback = false;
            for (int c = 0; c < cameras; ++c) {
                const int64_t b = at + 4 + 24LL * c;
                fallback |= ((static_cast<uint32_t>(Word(b)) >> 24) & 0xF) == 0;
                // The four words from byte 8 of the block pack a minimum in bits 0-14 and a
                // maximum in bits 16-30. 0x00C80032 gives 50 and 200; equal values fail too, as
                // the rolloff divides by their difference.
                for (int q = 0; q < 4; ++q) {
                    const uint32_t mm = static_cast<uint32_t>(Word(b + 8 + 4 * q));
                    if (((mm >> 16) & 0x7FFF) <= (mm & 0x7FFF))
                        return Fail("camera block",
                                    "control %d, block %d, direction %d: maximum %u is not above "
                                    "minimum %u",
                                    i, c, q, (mm >> 16) & 0x7FFF, mm & 0x7FFF);
                }
            }
            if (!fallback)
                return Fail("camera block", "control %d has no block for camera state 0", i);
            at += 4 + 24LL * cameras;
        }
    }
    // Sub channels.
    if (!Section(header, Word(header + 12), "sub channels", &from, &to))
        return false;
    if (from >= 0) {
        const int32_t n = Word(from);
        if (n < 0)
            return Fail("channel count", "%d", n);
        int64_t at = from + 16;
        for (int i = 0; i < n; ++i) {
            if (!Inside(at, 8, from, to))
                return Fail("record", "channel %d of %d runs past its section", i, n);
            const int inputs = SubChannelInputs(static_cast<uint32_t>(Word(at)));
            if (!Inside(at, 8 + 4LL * inputs, from, to))
                return Fail("record", "channel %d's %d inputs run past its section", i, inputs);
            at += 8 + 4LL * inputs;
        }
    }
    // Master channels, then their presets.
    if (!Section(header, Word(header + 16), "master channels", &from, &to))
        return false;
    // Kept for the preset section, which has one entry per master channel in the same order. It
    // stays 0 when there is no master section.
    int32_t masters = 0;
    if (from >= 0) {
        masters = Word(from);
        const int32_t unique = Word(from + 4);
        if (masters < 0)
            return Fail("NumMixChannels", "%d", masters);
        int64_t at = from + 16;
        int runs = 0;
        uint32_t previous = 0;
        for (int i = 0; i < masters; ++i) {
            if (!Inside(at, 12, from, to))
                return Fail("record", "channel %d of %d runs past its section", i, masters);
            const int inputs = SubChannelInputs(static_cast<uint32_t>(Word(at)));
            if (!Inside(at, 12 + 4LL * inputs, from, to))
                return Fail("record", "channel %d's %d inputs run past its section", i, inputs);
            const uint32_t object = static_cast<uint32_t>(Word(at + 8));
            // Counts runs of equal neighbours, not distinct objects: A, A, B, A makes 3. The test
            // for i == 0 is needed because the first object may be 0, the starting value of
            // `previous`.
            if (i == 0 || object != previous)
                ++runs;
            previous = object;
            at += 12 + 4LL * inputs;
        }
        if (unique != runs)
            return Fail("NumUniqueSFXOBJs", "%d, but the channels name %d run(s) of objects", unique, runs);
    }
    if (!Section(header, Word(header + 20), "presets", &from, &to, 0))
        return false;
    if (masters > 0 && from < 0)
        return Fail("OffsetPresetData", "absent for %d master channel(s)", masters);
    if (from >= 0) {
        // The preset section has no header of its own: entries start at once.
        int64_t at = from;
        for (int i = 0; i < masters; ++i) {
            if (!Inside(at, 4, from, to))
                return Fail("entry", "channel %d's entry runs past its section", i);
            const uint32_t head = static_cast<uint32_t>(Word(at));
            // The whole low byte gives the entry's length, while its low five bits count the
            // presets in use. A low byte of 0x23 means 35 words, of which the first 3 are checked
            // as presets.
            const int64_t words = head & 0xFF;
            if (!Inside(at, 4 + 4 * words, from, to))
                return Fail("entry", "channel %d's %lld preset words run past its section", i,
                            static_cast<long long>(words));
            for (uint32_t p = 0; p < (head & 0x1F) && p < words; ++p) {
                const uint32_t w = static_cast<uint32_t>(Word(at + 4 + 4LL * p));
                // Two 16-bit slots share an output word, so slots 30 and 31 would land on word 15,
                // whose bits MixMasterChannels reads as flags.
                if (((w >> 26) & 0x1F) >= 30)
                    return Fail("preset slot", "channel %d, preset %u: slot %u (slots are below 30)", i, p,
                                (w >> 26) & 0x1F);
            }
            at += 4 + 4 * words;
        }
    }
    // Event controls.
    if (!Section(header, Word(header + 24), "event controls", &from, &to))
        return false;
    if (from >= 0) {
        const int32_t n = Word(from);
        if (n < 0)
            return Fail("NumEvents", "%d", n);
        int64_t at = from + 16;
        for (int i = 0; i < n; ++i) {
            if (!Inside(at, 24, from, to))
                return Fail("record", "event %d of %d runs past its section", i, n);
            // The four-bit field can't exceed 15, so unlike the mix controls' five-bit count it
            // needs no separate limit.
            const int64_t scales = (static_cast<uint32_t>(Word(at + 4)) >> 16) & 0xF;
            if (!Inside(at, 24 + 4 * scales, from, to))
                return Fail("record", "event %d's %lld scales run past its section", i,
                            static_cast<long long>(scales));
            at += 24 + 4 * scales;
        }
    }
    return true;
}

} // namespace

bool JyxMixMapCheck(const void *image, int size, char *problem, int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    // Gives Fail a place to write when the caller wants no text; one byte holds just the
    // terminator.
    char none[1];
    if (!problem || problemSize < 1) {
        problem = none;
        problemSize = 1;
    }
    // A size of 0 makes Run fail on its first test, before it reads through the null pointer.
    if (!image)
        return Checker(nullptr, 0, problem, problemSize).Run();
    return Checker(static_cast<const uint8_t *>(image), size, problem, problemSize).Run();
}
