#pragma once
// The recorded racing lines of the track layouts: the table of lines that
// comes with the track (one record per layout), the line of the race that
// runs (left and right limits and the best line, each point with a height),
// loaded from its file when the race is set up, its runs of closely spaced
// points, and the lap-time estimate of a car on it.

#include <cstdint>
#include <vector>

#include "Misc/Debugable.hpp"
#include "Nokra/bVector.hpp"

struct bChunk;
struct ai_handling_stats;

// One layout's line in the track's table; used in place.
struct WRaceLineInfo {
    uint32_t mKey; // the track layout; 0 is never looked up
    uint32_t mCountLeft;
    uint32_t mCountRight;
    uint32_t mCountBest; // 0: the file has no best line
};
static_assert(sizeof(WRaceLineInfo) == 16);

typedef std::vector<bVector2> WRaceLinePointVector;
typedef std::vector<float> WRaceLineHeightVector;

// A run of consecutive best-line points with no gap over 6 m.
struct corner_line_range {
    struct box {
        bVector2 mMin;
        bVector2 mMax;
        void Grow(const bVector2 &p, float radius);
    };
    int start;
    int count;
    box boundbox;
    bool bPointsUpdated;
};

enum eRacelineStatus {
    RACE_LINE_EMPTY = 0,
    RACE_LINE_LOADED = 1,
    RACE_LINE_IN_USE = 2,
};

class WRaceLine : public Debugable {
public:
    static constexpr int MAXGATES = 78;

    static WRaceLine *s_instance;
    static void Init();
    static void Shutdown();

    void ClearRaceLine();
    const WRaceLinePointVector &GetLeft() const { return m_racing_line_left; }
    const WRaceLinePointVector &GetRight() const { return m_racing_line_right; }
    const WRaceLinePointVector &GetBest() const { return m_racing_line_best; }
    const WRaceLineHeightVector &GetBestHeight() const { return m_height_best; }
    const std::vector<corner_line_range> &GetCornerLineRanges() const { return m_corner_line_ranges; }
    uint32_t GetCurrentLayoutKey() const { return m_curr_layout_key; }
    eRacelineStatus GetRaceLineStatus() const { return m_Status; }
    void SetRaceLineStatus(eRacelineStatus status) { m_Status = status; }
    // Lines are recorded, never generated, in this system.
    void GenerateRaceLine(bool fast, uint32_t layout, bool write) {
        (void)fast;
        (void)layout;
        (void)write;
    }
    // Splits the best line into runs at gaps over 6 m.
    void GenerateCornerLineRanges();
    // Takes a whole line read elsewhere.
    void SetLine(uint32_t key, WRaceLinePointVector left, WRaceLinePointVector right,
                 WRaceLinePointVector best, WRaceLineHeightVector hleft, WRaceLineHeightVector hright,
                 WRaceLineHeightVector hbest);

    WRaceLinePointVector m_racing_line_left;
    WRaceLinePointVector m_racing_line_right;
    WRaceLinePointVector m_racing_line_best;
    WRaceLineHeightVector m_height_left;
    WRaceLineHeightVector m_height_right;
    WRaceLineHeightVector m_height_best;
    std::vector<corner_line_range> m_corner_line_ranges;
    uint32_t m_curr_layout_key = 0;
    eRacelineStatus m_Status = RACE_LINE_EMPTY;
};

class WRaceLineManager {
public:
    static WRaceLineManager *mInstance;
    // Made once, at start-up.
    static void Init();

    int Loader(bChunk *chunk);
    int Unloader(bChunk *chunk);
    // The first record of the key; false for key 0 or none.
    bool FindRaceLine(uint32_t key, int &index) const;
    // Reads the key's line from its file; false (the current line kept)
    // when the key, the file or its size is wrong.
    bool LoadRaceLine(uint32_t key);
    void UnloadCurrentRaceLine();

    const WRaceLineInfo *mRaceLineInfoTable = nullptr;
    int mInfoTableCount = 0;
    WRaceLinePointVector mRaceLineLeft;
    WRaceLinePointVector mRaceLineRight;
    WRaceLinePointVector mRaceLineBest;
    WRaceLineHeightVector mRaceLineHeightLeft;
    WRaceLineHeightVector mRaceLineHeightRight;
    WRaceLineHeightVector mRaceLineHeightBest;
    uint32_t mCurrLayoutKey = 0;
};

int LoaderWRaceLineManager(bChunk *chunk);
int UnloaderWRaceLineManager(bChunk *chunk);

// A line file's bytes split into its six parts; false unless the size is
// exactly what the record's counts need (12 bytes a point).
bool ParseRaceLineFile(const WRaceLineInfo &info, const void *data, int size, WRaceLinePointVector &left,
                       WRaceLinePointVector &right, WRaceLinePointVector &best, WRaceLineHeightVector &hleft,
                       WRaceLineHeightVector &hright, WRaceLineHeightVector &hbest);

// The chunk of the table: the name hash of "BCHUNK_AI_RACELINE" without bit 31.
unsigned int RaceLineChunkID();
