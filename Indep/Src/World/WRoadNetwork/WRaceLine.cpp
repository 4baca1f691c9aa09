/*
 * Keeps the racing line of one track layout in memory and loads it by layout key. A chunk handler
 * gives the manager a table of records, which is read in place. LoadRaceLine finds the key's
 * record there, picks a file by region name and key, checks its size against the record's counts
 * and splits the bytes into points and heights. The WRaceLine singleton takes those arrays over
 * and cuts the best line into runs with bounding boxes. A new line can load only once both
 * singletons exist, the table chunk has arrived and a track is loaded.
 */
#include "World/WRoadNetwork/WRaceLine.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "World/TrackInfo.hpp"

WRaceLine *WRaceLine::s_instance = nullptr;
WRaceLineManager *WRaceLineManager::mInstance = nullptr;

namespace {

// Started and stopped with the simulation.
Sim::SubSystem gRaceLineSubSystem("WRaceLine", &WRaceLine::Init, &WRaceLine::Shutdown);

constexpr float kRangeGap = 6.0f;
constexpr int kMaxNameLength = 63;

// The line's file: the recorded "R-" one, else the "A-" one; false when the
// name does not fit or neither exists.
bool LineFileName(uint32_t key, char *name, std::size_t size) {
    // The region name is part of the file name, so without a loaded track there is nothing to look
    // for.
    const TrackInfo *track = TrackInfo::LoadedTrackInfo;
    if (!track)
        return false;
    for (const char *kind : {"R", "A"}) {
        const int n = std::snprintf(name, size, "AIRaceLines\\%s-%s-%x.rcl", kind, track->RegionName, key);
        // snprintf returns the length the whole name would have had, so this also catches a name
        // cut short by the buffer.
        if (n < 0 || n > kMaxNameLength) {
            bReleasePrintf("ERROR: the racing-line file name of layout %x is longer than %d characters\n",
                           key, kMaxNameLength);
            return false;
        }
        if (bFileExists(name))
            return true;
    }
    return false;
}

// Points are copied from the file as raw bytes, so bVector2 has to stay exactly two packed 4-byte
// floats.
static_assert(sizeof(bVector2) == 8);

// The file whole; false when fewer bytes arrive than asked.
bool ReadWhole(bFile *file, std::vector<uint8_t> &out, int size) {
    out.assign(static_cast<std::size_t>(size), 0);
    if (size == 0)
        return true;
    // The plain read does not say how much arrived.
    int arrived = -1;
    // The callback writes into a local variable through its address, so this function must not
    // return before the wait below is over. The -1 start value cannot match a requested size, so a
    // callback that never ran counts as a failed read.
    bReadAsyncWithResult(
        file, out.data(), size, [](void *param, int n) { *static_cast<int *>(param) = n; }, &arrived);
    bWaitUntilAsyncDone(file);
    return arrived == size;
}

// Copies count elements and moves the cursor past them, so successive calls walk the file in
// order. The caller must have checked the total size first, as there is no bound here.
template <class T> void TakePart(const uint8_t *&at, std::vector<T> &out, uint32_t count) {
    out.resize(count);
    if (count)
        std::memcpy(out.data(), at, count * sizeof(T));
    at += count * sizeof(T);
}

} // namespace

// Line.

void WRaceLine::Init() {
    if (!s_instance)
        s_instance = new WRaceLine;
}

void WRaceLine::Shutdown() {
    delete s_instance;
    s_instance = nullptr;
}

// Setting the key back to 0 matters: LoadRaceLine compares against it, so the same layout is read
// from its file again after a clear.
void WRaceLine::ClearRaceLine() {
    m_racing_line_left.clear();
    m_racing_line_right.clear();
    m_racing_line_best.clear();
    m_height_left.clear();
    m_height_right.clear();
    m_height_best.clear();
    m_corner_line_ranges.clear();
    m_curr_layout_key = 0;
    m_Status = RACE_LINE_EMPTY;
}

void corner_line_range::box::Grow(const bVector2 &p, float radius) {
    mMin.x = std::fmin(mMin.x, p.x - radius);
    mMin.y = std::fmin(mMin.y, p.y - radius);
    mMax.x = std::fmax(mMax.x, p.x + radius);
    mMax.y = std::fmax(mMax.y, p.y + radius);
}

void WRaceLine::GenerateCornerLineRanges() {
    m_corner_line_ranges.clear();
    m_corner_line_ranges.reserve(40);
    const int n = static_cast<int>(m_racing_line_best.size());
    // An empty line has no ranges, and the modulo by n below would divide by zero.
    if (n == 0)
        return;
    // Tells whether the step from point i to the next is over the limit; a step of exactly 6 stays
    // within the run. The last point is followed by point 0, so the line is treated as a closed
    // loop.
    auto gap = [&](int i) {
        const bVector2 &a = m_racing_line_best[i];
        const bVector2 &b = m_racing_line_best[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        return std::sqrt(dx * dx + dy * dy) > kRangeGap;
    };
    // The first run starts after the first gap (point 0 without one).
    int first = 0;
    // Starting just behind a gap keeps a run that crosses the end of the array in one piece. With
    // 5 points and gaps after points 1 and 4, first is 2 and the runs are 2-3-4 and 0-1. With a
    // gap after point 1 only, there is one run with start 2 and count 5, so start + count can pass
    // n and indices must wrap.
    for (int i = 0; i < n; ++i)
        if (gap(i)) {
            first = (i + 1) % n;
            break;
        }
    int at = first;
    do {
        corner_line_range r{};
        r.start = at;
        r.count = 0;
        // The box starts as the run's first point; left at zero, it would stretch to take in the
        // origin.
        r.boundbox.mMin = r.boundbox.mMax = m_racing_line_best[at];
        r.bPointsUpdated = false;
        for (;;) {
            r.boundbox.Grow(m_racing_line_best[at], 0.0f);
            ++r.count;
            const bool stop = gap(at);
            at = (at + 1) % n;
            // Coming back to first ends the run even without a gap, which stops the loop on a line
            // whose points are all close together.
            if (stop || at == first)
                break;
        }
        m_corner_line_ranges.push_back(r);
    } while (at != first);
}

void WRaceLine::SetLine(uint32_t key, WRaceLinePointVector left, WRaceLinePointVector right,
                        WRaceLinePointVector best, WRaceLineHeightVector hleft, WRaceLineHeightVector hright,
                        WRaceLineHeightVector hbest) {
    ClearRaceLine();
    m_curr_layout_key = key;
    m_racing_line_left = std::move(left);
    m_racing_line_right = std::move(right);
    m_racing_line_best = std::move(best);
    m_height_left = std::move(hleft);
    m_height_right = std::move(hright);
    m_height_best = std::move(hbest);
    // The ranges are built from the best line, so this has to follow the moves above.
    GenerateCornerLineRanges();
    m_Status = RACE_LINE_LOADED;
}

// Manager.

unsigned int RaceLineChunkID() {
    static const unsigned int id = bStringHash("BCHUNK_AI_RACELINE") & 0x7FFFFFFFu;
    return id;
}

void WRaceLineManager::Init() {
    // The static local registers the handlers once, however often Init is called.
    static bChunkLoader loader("BCHUNK_AI_RACELINE", LoaderWRaceLineManager, UnloaderWRaceLineManager);
    if (!mInstance)
        mInstance = new WRaceLineManager;
}

int LoaderWRaceLineManager(bChunk *chunk) {
    return WRaceLineManager::mInstance ? WRaceLineManager::mInstance->Loader(chunk) : 0;
}

int UnloaderWRaceLineManager(bChunk *chunk) {
    return WRaceLineManager::mInstance ? WRaceLineManager::mInstance->Unloader(chunk) : 0;
}

int WRaceLineManager::Loader(bChunk *chunk) {
    if ((chunk->GetID() & 0x7FFFFFFFu) != RaceLineChunkID())
        return 0;
    const int size = chunk->GetSize();
    // The size must be a multiple of 16: 48 bytes give 3 records, while 40 are refused. A refused
    // chunk still returns 1, as its ID was recognised, and the earlier table stays in use.
    if (size < 0 || size % static_cast<int>(sizeof(WRaceLineInfo)) != 0) {
        bReleasePrintf(
            "ERROR: racing-line chunk of %d bytes is not a whole number of 16-byte records; ignored\n", size);
        return 1;
    }
    if (reinterpret_cast<uintptr_t>(chunk->GetData()) % alignof(WRaceLineInfo) != 0) {
        bReleasePrintf("ERROR: racing-line chunk is not aligned; ignored\n");
        return 1;
    }
    // Only the pointer is kept, so the chunk's memory must stay in place until Unloader drops it.
    mRaceLineInfoTable = reinterpret_cast<const WRaceLineInfo *>(chunk->GetData());
    mInfoTableCount = size / static_cast<int>(sizeof(WRaceLineInfo));
    return 1;
}

int WRaceLineManager::Unloader(bChunk *chunk) {
    if ((chunk->GetID() & 0x7FFFFFFFu) != RaceLineChunkID())
        return 0;
    // If another chunk has replaced the table since, unloading the older one leaves the newer
    // table alone.
    if (mRaceLineInfoTable == reinterpret_cast<const WRaceLineInfo *>(chunk->GetData())) {
        mRaceLineInfoTable = nullptr;
        mInfoTableCount = 0;
    }
    return 1;
}

bool WRaceLineManager::FindRaceLine(uint32_t key, int &index) const {
    if (key == 0 || !mRaceLineInfoTable)
        return false;
    for (int i = 0; i < mInfoTableCount; ++i)
        if (mRaceLineInfoTable[i].mKey == key) {
            index = i;
            return true;
        }
    return false;
}

bool WRaceLineManager::LoadRaceLine(uint32_t key) {
    WRaceLine *line = WRaceLine::s_instance;
    if (key == 0 || !line)
        return false;
    // A line already held is not read again.
    if (key == line->GetCurrentLayoutKey())
        return true;
    int index = 0;
    if (!FindRaceLine(key, index))
        return false;
    const WRaceLineInfo info = mRaceLineInfoTable[index];
    char name[128];
    if (!LineFileName(key, name, sizeof(name)))
        return false;
    bFile *file = bOpen(name, BOPEN_MODE_READONLY);
    if (!file) {
        bReleasePrintf("ERROR: \"%s\": cannot be opened\n", name);
        return false;
    }
    // 8 bytes of position and 4 of height for every point.
    const uint64_t points = uint64_t(info.mCountLeft) + info.mCountRight + info.mCountBest;
    const int size = bFileSize(file);
    // The sum is done in 64 bits so that large counts cannot wrap round to a matching size. Counts
    // of 100, 100 and 120 make 320 points, so the file must have 3840 bytes.
    if (points * 12u > 0x7FFFFFFFu || size < 0 || uint64_t(size) != points * 12u) {
        bReleasePrintf(
            "ERROR: \"%s\": %d bytes where its counts (%u, %u, %u) need %llu; the line is not loaded\n", name,
            size, info.mCountLeft, info.mCountRight, info.mCountBest,
            static_cast<unsigned long long>(points * 12u));
        bClose(file);
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool read = ReadWhole(file, bytes, size);
    bClose(file);
    WRaceLinePointVector left, right, best;
    WRaceLineHeightVector hleft, hright, hbest;
    if (!read || !ParseRaceLineFile(info, bytes.data(), static_cast<int>(bytes.size()), left, right, best,
                                    hleft, hright, hbest)) {
        bReleasePrintf("ERROR: \"%s\": ends before its counts; the line is not loaded\n", name);
        return false;
    }
    // The held line is replaced only here, after every check has passed.
    line->SetLine(key, std::move(left), std::move(right), std::move(best), std::move(hleft),
                  std::move(hright), std::move(hbest));
    mCurrLayoutKey = key;
    bPrintf("WRaceLine: \"%s\": %u left, %u right and %u best point(s) in %d run(s)\n", name, info.mCountLeft,
            info.mCountRight, info.mCountBest, static_cast<int>(line->GetCornerLineRanges().size()));
    return true;
}

void WRaceLineManager::UnloadCurrentRaceLine() {
    if (WRaceLine::s_instance)
        WRaceLine::s_instance->ClearRaceLine();
}

bool ParseRaceLineFile(const WRaceLineInfo &info, const void *data, int size, WRaceLinePointVector &left,
                       WRaceLinePointVector &right, WRaceLinePointVector &best, WRaceLineHeightVector &hleft,
                       WRaceLineHeightVector &hright, WRaceLineHeightVector &hbest) {
    const uint64_t points = uint64_t(info.mCountLeft) + info.mCountRight + info.mCountBest;
    if (size < 0 || (!data && size > 0) || uint64_t(size) != points * 12u)
        return false;
    const uint8_t *at = static_cast<const uint8_t *>(data);
    // All positions come first, then all heights, both in the order left, right, best. Counts of
    // 2, 1 and 1 need 48 bytes: positions start at 0, 16 and 24, heights at 32, 40 and 44. Height
    // i therefore belongs to point i of the same line.
    TakePart(at, left, info.mCountLeft);
    TakePart(at, right, info.mCountRight);
    TakePart(at, best, info.mCountBest);
    TakePart(at, hleft, info.mCountLeft);
    TakePart(at, hright, info.mCountRight);
    TakePart(at, hbest, info.mCountBest);
    return true;
}
