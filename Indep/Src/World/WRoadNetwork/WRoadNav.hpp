#pragma once
// The road navigator: a position on the road network travelling one way
// along one segment at a lane offset, the segment's frame as it sees it
// (centre line, left and right bounds, their splines), its navigation mode
// and filters, an optional path, lane changes, and a trail of road
// cross-sections (cookies) laid every 3 m as it advances.

#include <cstddef>
#include <cstdint>

#include "Misc/CookieTrail.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"
#include "UMath/USpline.hpp"

class IVehicleAI;
struct WRoadSegment;

// One road cross-section of a trail.
struct NavCookie {
    bVector2 Left; // bound points, x and z
    bVector2 Right;
    bVector2 Forward;
    float Length; // centre distance from the previous cookie
    float Curvature;
    float LeftOffset; // lateral offsets of Left and Right from Centre
    float RightOffset;
    uint32_t Flags;
    UMath::Vector3 Centre;
    uint16_t SegmentParameter;
    uint16_t SegmentNumber : 15;
    uint16_t SegmentNodeInd : 1;

    void SetSegmentParameter(float t);
    float GetSegmentParameter() const { return static_cast<float>(SegmentParameter) / 65535.0f; }
};

class WRoadNav {
public:
    enum ENavType {
        kTypeNone = 0,
        kTypeTraffic = 1,
        kTypeDirection = 2,
        kTypePath = 3,
    };
    enum EPathType {
        kPathCop = 0,
        kPathNone = 1,
        kPathRacer = 2,
        kPathGPS = 3,
        kPathPlayer = 4,
        kPathPathy = 5,
        kPathChopper = 6,
        kPathRaceRoute = 7,
    };
    enum ELaneType {
        kLaneRacing = 0,
        kLaneTraffic = 1,
        kLaneDrag = 2,
        kLaneCop = 3,
        kLaneCopReckless = 4,
        kLaneReset = 5,
        kLaneStartingGrid = 6,
        kLaneAny = 7,
        kLaneMax = 8,
    };
    static constexpr int MaxCookies = 78;
    static constexpr int kMaxPathSegments = 510;
    using Trail = CookieTrail<NavCookie, MaxCookies>;

    WRoadNav();
    virtual ~WRoadNav();
    WRoadNav(const WRoadNav &) = delete;
    WRoadNav &operator=(const WRoadNav &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Ownership of the trail and the path buffer.
    void SetCookieTrail(Trail *trail);
    void SetCookieTrail(bool on);
    void ClearCookieTrail();
    void ResetCookieTrail();
    void MaybeAllocatePathSegments();
    // The owner vehicle's AI, null for none.
    void SetVehicle(IVehicleAI *vehicle);
    void DetermineVehicleHalfWidth();

    // Placement.
    void Reset();
    void InitAtSegment(short segmentIndex, float timeStep, const UMath::Vector3 &pos,
                       const UMath::Vector3 &dir, bool forceCenterLane);
    void InitAtSegment(short segmentIndex, char laneInd, float timeStep);
    void InitAtPoint(const UMath::Vector3 &point, const UMath::Vector3 &dir, bool forceCenterLane,
                     float dirWeight);
    void InitAtPath(const UMath::Vector3 &position, bool forceCenterLane);
    void InitFromOtherNav(const WRoadNav *other_nav, bool flip_direction);
    void InitLaneOffset(const UMath::Vector3 &vehicle_pos);
    void Reverse();

    // Advancing and the cookie trail.
    void IncNavPosition(float dist, const UMath::Vector3 &to, float max_lookahead, bool excludeshortcuts);
    void PrivateIncNavPosition(float dist, const UMath::Vector3 &to, bool excludeshortcuts);
    void UpdateCookieTrail(float cookie_gap);
    int ClosestCookieAhead(const UMath::Vector3 &pos, NavCookie *interpolated_cookie);
    int ClosestCookieAhead(const UMath::Vector3 &pos, const NavCookie *cookies, int num_cookies,
                           NavCookie *interpolated_cookie);
    void UpdateOccludedPosition(bool occlude_avoidables, bool updatebestline);
    bool IsPointInCookieTrail(const UMath::Vector3 &position_3d, float margin);
    bool IsSegmentInCookieTrail(int segment_number, bool use_whole_path);
    static float Distance2(const UMath::Vector2 &a, const UMath::Vector2 &b);

    // Lanes.
    short GetNextTraffic(const UMath::Vector3 &toVec, float &nextLaneOffset, char &nodeInd,
                         bool &useOldStartPos);
    float SnapToLaneWithTest(float input_offset, int segment_no, char node_index,
                             bool (WRoadNav::*test)(int) const);
    float SnapToSelectableLane(float input_offset, int segment_no, char node_index);
    float SnapToSelectableLane(float input_offset);
    void SnapToSelectableLane();
    void ChangeLanes(float new_lane_offset, float dist);
    bool UpdateLaneChange(float distance);
    bool IsDrivable(int lane_type) const;
    bool IsSelectable(int lane_type) const;

    // Paths, direction choice and shortcuts.
    short GetNextOffset(const UMath::Vector3 &to, float &nextLaneOffset, char &nodeInd, bool &useOldStartPos,
                        bool excludeshortcut);
    bool MakeShortcutDecision(int shortcut_number, unsigned int *cached, unsigned int *allowed);
    unsigned char GetShortcutNumber();
    int GetSideRouteShortcutNumber();
    unsigned char FirstShortcutInPath() const;
    bool FindPath(const UMath::Vector3 *goal_position, const UMath::Vector3 *goal_direction,
                  char *shortcut_allowed);
    bool FindPathNow(const UMath::Vector3 *goal_position, const UMath::Vector3 *goal_direction,
                     char *shortcut_allowed);
    bool FindingPath();
    void CancelPathFinding();
    bool OnPath() const;
    bool IsSegmentInPath(int segment_number);
    float GetPathDistanceRemaining(bool use_shortcut_scaling);
    bool FindClosestOnPath(const UMath::Vector3 &position, UMath::Vector3 *found_position,
                           UMath::Vector3 *found_direction, unsigned short *found_segment,
                           float *found_interval) const;
    bool IsWrongWay() const;
    unsigned int GetRoadSpeechId();

    // The segment frame.
    void SetStartEndPos(const WRoadSegment &segment, float startOffset, float endOffset);
    void SetStartEndPos(const WRoadSegment &segment, float offset);
    void SetBoundPos(const WRoadSegment &segment, float offset, bool start);
    void SetStartEndControls(const WRoadSegment &segment);
    void SetControlPos(const WRoadSegment &segment, bool startControl);
    void RebuildSplines(const WRoadSegment *segment);
    void EvaluateSplines(const WRoadSegment *segment);

    // The closest segment.
    short FindClosestSegmentInd(const UMath::Vector3 &point, const UMath::Vector3 &dir, float dirWeight,
                                UMath::Vector3 &closestPoint, float &time);
    float FindClosestOnSpline(const UMath::Vector3 &point, UMath::Vector3 &intersectPoint, float &timeStep,
                              float incStep, int segmentIndex);

    // Fields one at a time.
    bool IsValid() const { return fValid; }
    void SetNavType(ENavType t) { fNavType = t; }
    ENavType GetNavType() const { return fNavType; }
    void SetPathType(EPathType t) { fPathType = t; }
    EPathType GetPathType() const { return fPathType; }
    void SetLaneType(ELaneType t) { fLaneType = t; }
    ELaneType GetLaneType() const { return fLaneType; }
    void SetRaceFilter(bool on) { bRaceFilter = on; }
    bool GetRaceFilter() const { return bRaceFilter; }
    void SetTrafficFilter(bool on) { bTrafficFilter = on; }
    bool GetTrafficFilter() const { return bTrafficFilter; }
    void SetCopFilter(bool on) { bCopFilter = on; }
    bool GetCopFilter() const { return bCopFilter; }
    void SetDecisionFilter(bool on) { bDecisionFilter = on; }
    bool GetDecisionFilter() const { return bDecisionFilter; }
    bool HasCookieTrail() const { return bCookieTrail; }
    IVehicleAI *GetVehicle() const { return pAIVehicle; }
    float GetVehicleHalfWidth() const { return fVehicleHalfWidth; }
    int GetBestLineIndex() const { return nBestLineIndex; }
    int GetCookieIndex() const { return nCookieIndex; }
    Trail *GetCookieTrail() const { return pCookieTrail; }
    const NavCookie &GetCurrentCookie() const { return mCurrentCookie; }
    float GetOutOfBounds() const { return mOutOfBounds; }
    const UMath::Vector3 &GetLeftPosition() const { return fLeftPosition; }
    const UMath::Vector3 &GetRightPosition() const { return fRightPosition; }
    const UMath::Vector3 &GetPosition() const { return fPosition; }
    const UMath::Vector3 &GetForwardVector() const { return fForwardVector; }
    float GetCurvature() const { return fCurvature; }
    bool HitDeadEnd() const { return fDeadEnd != 0; }
    short GetSegmentInd() const { return fSegmentInd; }
    float GetSegmentTime() const { return fSegTime; }
    void SetSegmentTime(float t) { fSegTime = t; }
    char GetNodeInd() const { return fNodeInd; }
    void SetLaneInd(char lane) { fLaneInd = lane; }
    char GetLaneInd() const { return fLaneInd; }
    void SetToLaneInd(char lane) { fToLaneInd = lane; }
    char GetToLaneInd() const { return fToLaneInd; }
    void SetLaneOffset(float o) { fLaneOffset = o; }
    float GetLaneOffset() const { return fLaneOffset; }
    void SetFromLaneOffset(float o) { fFromLaneOffset = o; }
    float GetFromLaneOffset() const { return fFromLaneOffset; }
    void SetToLaneOffset(float o) { fToLaneOffset = o; }
    float GetToLaneOffset() const { return fToLaneOffset; }
    void SetBoundPosWidth(char w) { fBoundPosWidth = w; }
    void SetOnlyPathfindForward(bool on) { bOnlyPathfindForward = on; }
    bool GetOnlyPathfindForward() const { return bOnlyPathfindForward; }
    bool GetCookieResetFlag() const { return bCookiesReset; }
    void ClearCookieResetFlag() { bCookiesReset = false; }
    bool HasPath() const { return nPathSegments > 0 && pPathSegments; }
    const unsigned short *GetPathSegments() const { return pPathSegments; }
    int GetNumPathSegments() const { return nPathSegments; }
    void SetNumPathSegments(int n);
    // Copies a path into the navigator's own buffer (at most 510 entries).
    void SetPathSegments(const unsigned short *segments, int count);
    static int GetMaxPathSegments() { return kMaxPathSegments; }
    const WRoadSegment *GetSegment() const;
    // The cookie at the navigator's cookie index plus k; null without a trail in use.
    const NavCookie *GetCookie(int k) const {
        if (!fValid || !bCookieTrail || !pCookieTrail || pCookieTrail->IsEmpty())
            return nullptr;
        return &pCookieTrail->Get(nCookieIndex + k);
    }

    bool bCookiesReset;
    int nBestLineIndex;
    int nCookieIndex;
    Trail *pCookieTrail;
    NavCookie mCurrentCookie;
    float mOutOfBounds;
    bool fValid;
    bool bRaceFilter;
    bool bTrafficFilter;
    bool bCopFilter;
    bool bDecisionFilter;
    bool bCookieTrail;
    ENavType fNavType;
    EPathType fPathType;
    ELaneType fLaneType;
    IVehicleAI *pAIVehicle;
    float fVehicleHalfWidth;
    char fNodeInd;
    char fBoundPosWidth;
    short fSegmentInd;
    float fSegTime;
    float fCurvature;
    UMath::Vector3 fPosition;
    UMath::Vector3 fLeftPosition;
    UMath::Vector3 fRightPosition;
    UMath::Vector3 fForwardVector;
    UMath::Vector3 fEndPos, fStartPos, fEndControl, fStartControl;
    UMath::Vector3 fLeftEndPos, fLeftStartPos, fLeftEndControl, fLeftStartControl;
    UMath::Vector3 fRightEndPos, fRightStartPos, fRightEndControl, fRightStartControl;
    USpline fRoadSpline;
    USpline fLeftSpline;
    USpline fRightSpline;
    float fRoadSplineLength;
    char fDeadEnd;
    char fLaneInd, fFromLaneInd, fToLaneInd;
    float fLaneOffset, fFromLaneOffset, fToLaneOffset;
    float fLaneChangeDist, fLaneChangeInc;
    bool bCrossedPathGoal;
    unsigned short nPathGoalSegment;
    float fPathGoalParam;
    bool bOnlyPathfindForward;
    int nPathSegments;
    unsigned short *pPathSegments;

private:
    // The trail was allocated here (not lent by the caller).
    bool bOwnsCookieTrail;

    const WRoadSegment *Segment() const;
    // The lateral vector at one end of the frame (node 0 or 1) times the
    // travel sign: positive offsets lie along (F.z, 0, -F.x).
    UMath::Vector3 Lateral(const WRoadSegment &segment, int which_end) const;
    void RebuildFrame(const WRoadSegment &segment);
    // The start of both placements on a segment: false when there is none.
    bool StartAtSegment(short segmentIndex, UMath::Vector3 &forward);
    // How far the centre and the furthest-moved of the three lines are from
    // the newest cookie (the trail holds one).
    void TrailDistances(float &centre, float &edge) const;
    // Lays a cookie when a line moved the gap; the distances from the newest
    // cookie after it (3 without a trail).
    void LayCookie(float cookie_gap, float &centreDist, float &edgeDist);
};

// A navigator with a trail of its own.
class WRoadNavWithCookies : public WRoadNav {
public:
    WRoadNavWithCookies();
    ~WRoadNavWithCookies() override;

    Trail mCookieTrail;
};

// Direction choices at forks are random.
extern bool bAiRandomTurns;

// How a car's lane sways the navigators of the cars near it.
struct WRoadNavInfluence {
    bool m_IsValid;
    bool m_IsLatched;
    bool m_IsInfluencer;
    float m_Distance;
    float m_LeftOffset;
    float m_RightOffset;
};
