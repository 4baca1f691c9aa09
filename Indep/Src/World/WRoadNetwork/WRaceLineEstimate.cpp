// Following a race's checkpoints, and the lap-time estimate: gates laid
// along that drive, the racing line copied onto them, the speeds planned
// over the ring and the time of each gate added as the oldest ones drop.
#include <cmath>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/DriveLine/DriveLineSync.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"

namespace {

// Simulates a drive through the race points and sums the time between the gates it leaves behind.
// A navigator starts at the first point, heads for the second, and is stepped until its cookie
// trail grows; each new cookie becomes a gate at the back of a ring of 78. Once the ring is full,
// the oldest gate leaves before a new one enters, and its time to the next gate goes to the
// current lap and sector. InitPath has to succeed first; after that UpdatePath and the stepping
// call alternate, sharing the finish flag and the remaining end offset.
typedef driveline::math::vector_2<float> vec2;

float Dot(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Steps a navigator takes looking for one new cookie before it gives up.
constexpr int kMaxStepsPerCookie = 64;
// Laps of checkpoints after which an estimate that never met its lap line stops.
constexpr int kMaxEstimateLaps = 4;

// Falls back to one static empty vector when no race line exists, so the returned reference stays
// valid either way.
const WRaceLinePointVector &Line(bool left) {
    static const WRaceLinePointVector empty;
    const WRaceLine *line = WRaceLine::s_instance;
    return line ? (left ? line->GetLeft() : line->GetRight()) : empty;
}

} // namespace

// The trail is a member lent through the pointer overload, so the base navigator does not take
// ownership of it. A capacity of zero, a negative one or one at or above MaxCookies becomes
// MaxCookies.
RaceLineRoadNav::RaceLineRoadNav(int trailCookies) {
    m_cookie_trail.mCapacity = trailCookies > 0 && trailCookies < MaxCookies ? trailCookies : MaxCookies;
    SetCookieTrail(&m_cookie_trail);
}

// Detaches the trail here because members are destroyed before the base destructor runs, which
// would otherwise still hold a pointer to it.
RaceLineRoadNav::~RaceLineRoadNav() {
    SetCookieTrail(false);
    SetCookieTrail(static_cast<Trail *>(nullptr));
}

// Keeps the two array pointers without copying them, so the caller's arrays must outlive the
// drive. Entry 0 is the start and entry 1 the first goal, hence the minimum of two points.
bool RaceLineRoadNav::InitPath(const UMath::Vector3 *positions, const UMath::Vector3 *directions,
                               int num_points, bool looping, float start_offset, float end_offset) {
    SetPathType(kPathRacer);
    SetNavType(kTypeDirection);
    SetDecisionFilter(true);
    m_positions = positions;
    m_directions = directions;
    m_num_path_points = num_points;
    m_is_looping_race = looping;
    m_start_offset = start_offset;
    m_end_offset = end_offset;
    m_current_checkpoint_index = 1;
    m_finished = false;
    m_laps = 0;
    if (num_points < 2 || !positions || !directions)
        return false;
    InitAtPoint(positions[0], directions[0], false, 0.0f);
    if (!IsValid())
        return false;
    // Backs the start up along the road by turning round, taking whole steps of 1.0 and turning
    // again; an offset of 2.5 gives two steps. The walk ends early if the position comes out ahead
    // of the start point.
    if (!looping && start_offset > 0.0f) {
        Reverse();
        const UMath::Vector3 back(-directions[0].x, -directions[0].y, -directions[0].z);
        for (int m = 0; m < static_cast<int>(start_offset); ++m) {
            IncNavPosition(1.0f, UMath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, false);
            const UMath::Vector3 &p = GetPosition();
            const UMath::Vector3 d(p.x - positions[0].x, p.y - positions[0].y, p.z - positions[0].z);
            if (Dot(d, back) < 0.0f)
                break;
        }
        Reverse();
    }
    return FindPathNow(&positions[1], &directions[1], nullptr);
}

// Moves on to the next goal once the navigator is off its current path. A looping race wraps to
// index 1, since 0 is just the start: with five points the goals run 1 to 4, then 1 again with the
// lap count raised. Otherwise the drive is finished and continues only while some end offset
// remains and the road goes on.
bool RaceLineRoadNav::UpdatePath() {
    if (OnPath())
        return true;
    ++m_current_checkpoint_index;
    if (m_current_checkpoint_index >= m_num_path_points) {
        if (m_is_looping_race) {
            m_current_checkpoint_index = 1;
            ++m_laps;
        } else {
            m_finished = true;
            return m_end_offset > 0.0f && !HitDeadEnd();
        }
    }
    FindPathNow(&m_positions[m_current_checkpoint_index], &m_directions[m_current_checkpoint_index], nullptr);
    return true;
}

// Steps forward in units of 1.0 until the newest cookie's centre differs from the one seen on
// entry. Returns false on a missing or empty trail, at a dead end, or when the step limit runs
// out.
bool RaceLineRoadNav::IncNavPositionToNextCookie() {
    Trail *trail = GetCookieTrail();
    if (!trail || trail->IsEmpty())
        return false;
    // Copied by value, because the newest entry changes as the trail grows.
    const UMath::Vector3 seen = trail->Newest().Centre;
    for (int step = 0; step < kMaxStepsPerCookie; ++step) {
        const UMath::Vector3 &c = trail->Newest().Centre;
        const float dx = c.x - seen.x, dy = c.y - seen.y, dz = c.z - seen.z;
        if (dx * dx + dy * dy + dz * dz > 1e-12f)
            return true;
        if (HitDeadEnd())
            return false;
        // After the finish each step uses up end offset, which is what finally makes UpdatePath
        // return false.
        if (m_finished)
            m_end_offset -= 1.0f;
        const bVector2 &f = trail->Newest().Forward;
        IncNavPosition(1.0f, UMath::Vector3(f.x, 0.0f, f.y), 0.0f, false);
    }
    return false;
}

// Fills start, checkpoints, finish in that order, so 8 checkpoints give a count of 10. The arrays
// need room for kMaxRaceCheckpoints entries. The result is the looping flag, so false alone does
// not mean there is no race; a count of 0 does.
bool GetRaceCheckpoints(UMath::Vector3 *positions, UMath::Vector3 *directions, int &count,
                        trigger_info *sectors, int &num_sectors) {
    count = 0;
    num_sectors = 0;
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    if (!parms)
        return false;
    const int checkpoints = static_cast<int>(parms->GetNumCheckpoints());
    // Two slots are held back for start and finish, so a surplus drops the last checkpoints and
    // the finish is still stored.
    const int taken = checkpoints < kMaxRaceCheckpoints - 2 ? checkpoints : kMaxRaceCheckpoints - 2;
    parms->GetStartPosition(positions[0]);
    parms->GetStartDirection(directions[0]);
    for (int i = 0; i < taken; ++i) {
        parms->GetCheckpointPosition(static_cast<unsigned int>(i), positions[i + 1]);
        parms->GetCheckpointDirection(static_cast<unsigned int>(i), directions[i + 1]);
    }
    parms->GetFinishPosition(positions[taken + 1]);
    parms->GetFinishDirection(directions[taken + 1]);
    count = taken + 2;
    // Sector lines come with sector shootouts, whose triggers the race set-up names.
    (void)sectors;
    return parms->GetIsLoopingRace();
}

// With no race the count stays 0, InitPath refuses it and both lap times come back as zero.
void EstimateLapTimes(const ai_handling_stats &stats, float &first_lap, float &later_laps,
                      std::vector<float> &sector_times) {
    UMath::Vector3 positions[kMaxRaceCheckpoints], directions[kMaxRaceCheckpoints];
    trigger_info sectors[kMaxRaceSectors] = {};
    int count = 0, num_sectors = 0;
    const bool looping = GetRaceCheckpoints(positions, directions, count, sectors, num_sectors);
    EstimateLapTimes(stats, positions, directions, count, looping, sectors, num_sectors, first_lap,
                     later_laps, sector_times);
}

void EstimateLapTimes(const ai_handling_stats &stats, const UMath::Vector3 *positions,
                      const UMath::Vector3 *directions, int count, bool looping, const trigger_info *sectors,
                      int num_sectors, float &first_lap, float &later_laps,
                      std::vector<float> &sector_times) {
    if (num_sectors > kMaxRaceSectors)
        num_sectors = kMaxRaceSectors;
    if (num_sectors < 0 || !sectors)
        num_sectors = 0;
    // Outputs are cleared before the first early return, so a failed set-up reports zeros.
    first_lap = later_laps = 0.0f;
    sector_times.assign(static_cast<std::size_t>(num_sectors), 0.0f);
    RaceLineRoadNav *nav = new RaceLineRoadNav(10);
    if (!nav)
        return;
    // The navigator already has its member trail, so this switches recording on without allocating
    // another.
    nav->SetCookieTrail(true);
    const bool ok = nav->InitPath(positions, directions, count, looping, 0.0f, 0.0f);
    if (!ok) {
        delete nav;
        return;
    }
    const jyx_acceleration_model model(stats, 1.0f, 1.0f, 1.0f);
    // Points at the total now being filled; it moves from first_lap to later_laps at the first lap
    // line.
    float *acc = &first_lap;
    int sector = -1;
    bool armed = false;
    // A cursor of 8 means the cache is used up, so the first gate dropped triggers a solve.
    int cursor = 8;
    float cache[8] = {};
    driveline::gate_vector<78> gates;
    int lc = 0, rc = 0;
    int lapLines = 0;
    bool done = false;
    const vec2 start(positions[0].x, positions[0].z), startDir(directions[0].x, directions[0].z);
    // The times of the gates from the dropped one's line point on.
    auto times = [&](const vec2 &from, float fromSpeed, float *out, int n) {
        vec2 prev = from;
        float prevV = fromSpeed;
        for (int k = 0; k < n; ++k) {
            const vec2 p = gates[k].get_cross();
            const float v = gates[k].speed, sum = prevV + v;
            // Distance over the mean of the two speeds: 10 units between speeds 20 and 30 take 2 *
            // 10 / 50 = 0.4. Two zero speeds give 0 instead of a division by zero.
            out[k] = sum > 0.0f ? 2.0f * std::sqrt((p - prev).len2()) / sum : 0.0f;
            prev = p;
            prevV = v;
        }
    };
    while (nav->UpdatePath() && nav->IncNavPositionToNextCookie()) {
        // A lap line never met: stop as at the finish.
        if (looping && nav->GetLaps() >= kMaxEstimateLaps)
            break;
        const driveline::road_gate gate(nav->GetCookieTrail()->Newest());
        if (gates.size() == gates.capacity) {
            // Read before pop_front, after which index 0 is the following gate. These values are
            // the entry state for the solve.
            const vec2 point = gates[0].get_cross(), dir = gates[0].get_forward();
            const float speed = gates[0].speed;
            gates.pop_front();
            // One solve over the 77 remaining gates serves eight drops, so solves fall on drops 1,
            // 9, 17 and so on. Each drop uses one entry, which keeps the cache in step with the
            // front of the ring.
            if (cursor == 8) {
                driveline::solve_speed(gates, point, dir, speed, 0.0f, false, model);
                times(point, speed, cache, 8);
                cursor = 0;
            }
            *acc += cache[cursor];
            if (sector >= 0)
                sector_times[static_cast<std::size_t>(sector)] += cache[cursor];
            ++cursor;
        }
        gates.push_back(gate);
        const int n = static_cast<int>(gates.size());
        driveline::copy_lines_to_gates(gates, n - 1, n, Line(true), Line(false), lc, rc, looping, false);
        const driveline::road_gate &g = gates[n - 1];
        const vec2 p = g.get_cross(), f = g.get_forward();
        // The lap count keeps gates laid near the start at the beginning of the drive from
        // counting as a lap line. The line is met when the start is within 15 units, lies behind
        // the gate and the headings roughly agree: start (0,0), gate (0,5) heading (0,1) gives a
        // dot product of -5.
        if (looping && n >= 21 && nav->GetLaps() >= (lapLines == 0 ? 1 : 2)) {
            const vec2 d = start - p;
            if (d.len2() < 225.0f && d.x * f.x + d.y * f.y < 0.0f &&
                f.x * startDir.x + f.y * startDir.y > 0.2f) {
                if (lapLines == 0) {
                    lapLines = 1;
                    acc = &later_laps;
                    // Sector timing begins here, so sector times belong to the lap after the
                    // first.
                    if (num_sectors > 0)
                        sector = 0, armed = false;
                } else {
                    done = true;
                    break;
                }
            }
        }
        if (sector >= 0) {
            const trigger_info &t = sectors[sector];
            const vec2 sp(t.position.x, t.position.z);
            vec2 sd(t.direction.x, t.direction.z);
            const float sl = std::sqrt(sd.len2());
            if (sl > 0.0f) {
                sd /= sl;
                const vec2 rel = p - sp;
                const float along = rel.x * sd.x + rel.y * sd.y;
                const vec2 onLine = rel - sd * along;
                if (std::sqrt(onLine.len2()) < t.width * 0.5f && std::fabs(along) < 10.0f) {
                    // The line's distance ahead of the point along the gate's forward axis.
                    const float fd = f.x * sd.x + f.y * sd.y;
                    const float ahead = fd != 0.0f ? -along / fd : 0.0f;
                    // A sector ends only after a gate has been seen short of its line. With fd =
                    // 1, along = -4 gives ahead = 4 and arms it; along = 1 on a later gate gives
                    // -1 and moves to the next sector, wrapping after the last.
                    if (ahead < 0.0f && armed) {
                        armed = false;
                        sector = (sector + 1) % num_sectors;
                    } else if (ahead >= 0.0f) {
                        armed = ahead <= 10.0f;
                    }
                }
            }
        }
    }
    // Without a second lap line, the gates still in the ring have not been counted, so they are
    // solved once more from the oldest and added. At most 77 remain after the pop, which fits the
    // array.
    if (!done && gates.size() > 1) {
        const vec2 point = gates[0].get_cross(), dir = gates[0].get_forward();
        const float speed = gates[0].speed;
        gates.pop_front();
        driveline::solve_speed(gates, point, dir, speed, 0.0f, false, model);
        float rest[78];
        const int n = static_cast<int>(gates.size());
        times(point, speed, rest, n);
        for (int k = 0; k < n; ++k)
            *acc += rest[k];
    }
    delete nav;
}
