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
#include "UMath/UMath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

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

// A navigator that drives a race's checkpoints in turn, laying its own trail.
class RaceLineRoadNav : public WRoadNav {
public:
    // Cookies its trail keeps.
    explicit RaceLineRoadNav(int trailCookies = MaxCookies);
    ~RaceLineRoadNav() override;

    bool InitPath(const UMath::Vector3 *positions, const UMath::Vector3 *directions, int num_points,
                  bool looping, float start_offset, float end_offset);
    // True while there is a path to follow (a new one searched at each checkpoint).
    bool UpdatePath();
    // Advances until a new cookie appears; false at a dead end.
    bool IncNavPositionToNextCookie();
    int GetLaps() const { return m_laps; }
    bool IsFinished() const { return m_finished; }

    Trail m_cookie_trail;
    const UMath::Vector3 *m_positions = nullptr;
    const UMath::Vector3 *m_directions = nullptr;
    int m_num_path_points = 0;
    bool m_finished = false;
    bool m_is_looping_race = false;
    float m_start_offset = 0.0f;
    float m_end_offset = 0.0f;
    int m_current_checkpoint_index = 0;
    int m_laps = 0;
};

// A sector line.
struct trigger_info {
    UMath::Vector3 position;
    UMath::Vector3 direction;
    float width;
};

constexpr int kMaxRaceCheckpoints = 18;
constexpr int kMaxRaceSectors = 4;

// The running race's start, checkpoints and finish (at most 18 in all) and
// its sector lines; whether the race loops.
bool GetRaceCheckpoints(UMath::Vector3 *positions, UMath::Vector3 *directions, int &count,
                        trigger_info *sectors, int &num_sectors);
// The lap times a car of those figures would drive on the running race.
void EstimateLapTimes(const ai_handling_stats &stats, float &first_lap, float &later_laps,
                      std::vector<float> &sector_times);
// The same over checkpoints and sector lines given.
void EstimateLapTimes(const ai_handling_stats &stats, const UMath::Vector3 *positions,
                      const UMath::Vector3 *directions, int count, bool looping, const trigger_info *sectors,
                      int num_sectors, float &first_lap, float &later_laps, std::vector<float> &sector_times);

int LoaderWRaceLineManager(bChunk *chunk);
int UnloaderWRaceLineManager(bChunk *chunk);

// A line file's bytes split into its six parts; false unless the size is
// exactly what the record's counts need (12 bytes a point).
bool ParseRaceLineFile(const WRaceLineInfo &info, const void *data, int size, WRaceLinePointVector &left,
                       WRaceLinePointVector &right, WRaceLinePointVector &best, WRaceLineHeightVector &hleft,
                       WRaceLineHeightVector &hright, WRaceLineHeightVector &hbest);

// The chunk of the table: the name hash of "BCHUNK_AI_RACELINE" without bit 31.
unsigned int RaceLineChunkID();
