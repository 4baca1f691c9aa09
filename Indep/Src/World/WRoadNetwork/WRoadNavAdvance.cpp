// The road navigator moving along the road with its trail of cookies, and
// the search for the segment closest to a point.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "UMath/UVector3.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/common/WGrid.hpp"

namespace {

// Moves the navigator along the road, records its way as a trail of road cross-sections, and finds
// where a vehicle stands in that trail. IncNavPosition cuts an advance into short steps; each goes
// through PrivateIncNavPosition, which follows the current spline or crosses into the next
// segment, and then LayCookie, which adds a cross-section once a line has moved far enough.
// UpdateOccludedPosition reads that trail back, so it needs cookies laid first: it moves
// nCookieIndex up to the vehicle and blends two cookies into mCurrentCookie. Both indices count
// from the oldest cookie. The closest-segment search uses no trail, only the grid, the network and
// the filter flags.
constexpr float kCookieGap = 3.0f;
// A single advance crosses at most this many segments.
constexpr int kMaxSegmentsPerStep = 65536;

float Len3(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return (UVector3(a) - b).Magnitude();
}

// The lateral coordinate of (x, z) across a cookie's centre and forward.
float CookieLateral(float x, float z, const UMath::Vector3 &c, const bVector2 &f) {
    // With f of unit length the result is a distance, positive to the right of travel: for f = (0,
    // 1) a point 2 m further along x gives 2.
    return (x - c.x) * f.y - (z - c.z) * f.x;
}

// Signed distance of (x, z) past the cookie along its forward; a negative result means the point
// has not reached the cookie yet. Height plays no part.
float Along(float x, float z, const UMath::Vector3 &c, const bVector2 &f) {
    return (x - c.x) * f.x + (z - c.z) * f.y;
}

float Clamp01(float t) {
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

// Maps 0..1 onto the full 16-bit range, rounding to nearest, so 1 gives 65535 and 0.5 gives 32768.
// The clamp comes first because a value above 1 would not fit the 16 bits.
uint16_t PackParameter(float t) {
    return static_cast<uint16_t>(std::lround(Clamp01(t) * 65535.0f));
}

} // namespace

float WRoadNav::Distance2(const UMath::Vector2 &a, const UMath::Vector2 &b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// With a trail, the distance is walked in small steps so that no line runs far past the gap
// between two cookies. Without one there is nothing to lay and the whole distance goes in a single
// call.
void WRoadNav::IncNavPosition(float dist, const UMath::Vector3 &to, float, bool excludeshortcuts) {
    if (!fValid)
        return;
    if (!bCookieTrail || !pCookieTrail) {
        PrivateIncNavPosition(dist, to, excludeshortcuts);
        return;
    }
    // Written as a negated test so that a distance that is not a number is turned away along with
    // zero and negative ones.
    if (!(dist > 0.0f))
        return;
    float remaining = dist;
    // An empty trail starts with both distances at the gap, which makes the first step 0.5 m.
    float centreDist = kCookieGap, edgeDist = kCookieGap;
    if (!pCookieTrail->IsEmpty())
        TrailDistances(centreDist, edgeDist);
    while (remaining > 0.0f) {
        // The first factor is how far the furthest-moved line may go, the second turns that into
        // centre distance, as in a bend the outer bound moves further than the centre. With edge 5
        // and centre 4 the step is (2 + 0.5) * 0.8 = 2 m. Right after a cookie both distances are
        // 0, so the ratio falls to its floor of 0.1 and the step is 0.05 m; that floor also keeps
        // the loop moving.
        const float step = std::min(remaining, (std::max(edgeDist - kCookieGap, 0.0f) + 0.5f) *
                                                   std::max(0.1f, centreDist / std::max(1e-6f, edgeDist)));
        remaining -= step;
        PrivateIncNavPosition(step, to, excludeshortcuts);
        // The distances from the newest cookie, as the next step starts.
        LayCookie(kCookieGap, centreDist, edgeDist);
    }
}

void WRoadNav::PrivateIncNavPosition(float dist, const UMath::Vector3 &to, bool excludeshortcuts) {
    if (!fValid || !WRoadNetwork::IsValid())
        return;
    // Each pass either ends inside the current segment or crosses into the next one and carries
    // the leftover distance over.
    for (int crossings = 0; crossings < kMaxSegmentsPerStep; ++crossings) {
        // A frame of no number (a network of overflowing sizes) goes no further.
        if (dist != dist)
            dist = 0.0f;
        const WRoadSegment *segment = GetSegment();
        const float len = fRoadSplineLength;
        const float dt = dist / len;
        if (fSegTime + dt <= 1.0f) {
            // The clamp matters for a negative distance, which stops at the segment's start
            // instead of going back into the previous one.
            fSegTime = Clamp01(fSegTime + dt);
            // A lane change in progress shifts the line being followed, so the frame is rebuilt at
            // the new offset before the splines are evaluated. The order is positions, controls,
            // splines, since each builds on the one before.
            if (UpdateLaneChange(dist)) {
                SetStartEndPos(*segment, fLaneOffset);
                SetStartEndControls(*segment);
                RebuildSplines(segment);
            }
            EvaluateSplines(segment);
            return;
        }
        const float oldTime = fSegTime;
        // Only the distance left on this segment counts towards the lane change here; the leftover
        // is counted by the next pass, so no metre is used twice.
        UpdateLaneChange((1.0f - fSegTime) * len);
        float nextLaneOffset = fLaneOffset;
        bool useOldStartPos = false;
        // The choosers take fNodeInd by reference and may change it, so the old value is kept for
        // the dead-end test below.
        const char oldNode = fNodeInd;
        short next = fSegmentInd;
        switch (fNavType) {
        case kTypeDirection:
            if (to.x == 0.0f && to.y == 0.0f && to.z == 0.0f) {
                // Without a target the way out of the segment leads on.
                const int8_t *h = fNodeInd == 1 ? segment->vEndHandle : segment->vStartHandle;
                // The handle at the end being travelled towards is scaled from signed bytes to
                // about -1..1 and negated: (127, 0, 0) becomes (-1, 0, 0).
                const UMath::Vector3 out(-static_cast<float>(h[0]) / 127.0f,
                                         -static_cast<float>(h[1]) / 127.0f,
                                         -static_cast<float>(h[2]) / 127.0f);
                next = GetNextOffset(out, nextLaneOffset, fNodeInd, useOldStartPos, excludeshortcuts);
                break;
            }
            next = GetNextOffset(to, nextLaneOffset, fNodeInd, useOldStartPos, excludeshortcuts);
            break;
        case kTypePath:
            next = GetNextOffset(to, nextLaneOffset, fNodeInd, useOldStartPos, excludeshortcuts);
            break;
        case kTypeTraffic:
            next = GetNextTraffic(to, nextLaneOffset, fNodeInd, useOldStartPos);
            break;
        case kTypeNone:
            break;
        }
        // The same segment with the same node means no way on was found, which is also how
        // kTypeNone ends here. The navigator keeps its place and the rest of the distance is
        // dropped. The same segment with the other node is a turn back and counts as a crossing.
        if (next == fSegmentInd && fNodeInd == oldNode) {
            fDeadEnd = 1;
            return;
        }
        fSegmentInd = next;
        const WRoadSegment &ns = *GetSegment();
        // The new frame starts exactly where the old one ended, so the line has no jump at the
        // junction; only the end is placed from the new segment. All three lane offsets take the
        // new value, leaving no lane change pending.
        if (useOldStartPos) {
            fStartPos = fEndPos;
            if (bCookieTrail) {
                fLeftStartPos = fLeftEndPos;
                fRightStartPos = fRightEndPos;
            }
            SetBoundPos(ns, nextLaneOffset, false);
            fLaneOffset = fFromLaneOffset = fToLaneOffset = nextLaneOffset;
        } else {
            SetStartEndPos(ns, fLaneOffset);
        }
        SetStartEndControls(ns);
        RebuildSplines(&ns);
        fPosition = fStartPos;
        // The distance beyond the old segment's end. On a 50 m segment at time 0.8, an advance of
        // 15 m has dt 0.3, so (0.3 - 0.2) * 50 = 5 m go on to the new one.
        dist = (dt - (1.0f - oldTime)) * len;
        fSegTime = 0.0f;
    }
}

// The trail must not be empty. The bounds are compared in x and z only, as a cookie stores no
// height for them, while the centre is compared in all three axes.
void WRoadNav::TrailDistances(float &centre, float &edge) const {
    const NavCookie &n = pCookieTrail->Newest();
    const float leftDist =
        Distance2(UMath::Vector2(n.Left.x, n.Left.y), UMath::Vector2(fLeftPosition.x, fLeftPosition.z));
    const float rightDist =
        Distance2(UMath::Vector2(n.Right.x, n.Right.y), UMath::Vector2(fRightPosition.x, fRightPosition.z));
    centre = Len3(fPosition, n.Centre);
    edge = std::max(centre, std::max(leftDist, rightDist));
}

// Lays at most one cookie at the present position without moving the navigator; the distances are
// of no use to this caller.
void WRoadNav::UpdateCookieTrail(float cookie_gap) {
    float centre, edge;
    LayCookie(cookie_gap, centre, edge);
}

void WRoadNav::LayCookie(float cookie_gap, float &centreDist, float &edgeDist) {
    // Callers get the full gap as both distances when no trail is in use.
    centreDist = edgeDist = kCookieGap;
    if (!fValid || !bCookieTrail || !pCookieTrail)
        return;
    const bool wasEmpty = pCookieTrail->IsEmpty();
    float centre = 0.0f;
    if (!wasEmpty) {
        const NavCookie &n = pCookieTrail->Newest();
        TrailDistances(centreDist, edgeDist);
        // No line has moved far enough yet. The measured distances still go back to the caller,
        // which sizes its next step from them.
        if (edgeDist < cookie_gap)
            return;
        centre = centreDist;
        // Far behind the newest cookie: the trail starts again.
        if (Along(fPosition.x, fPosition.z, n.Centre, n.Forward) < -0.99f)
            ClearCookieTrail();
    }
    NavCookie c{};
    c.Length = wasEmpty ? 0.0f : centre;
    c.Flags = 0;
    c.Curvature = fCurvature;
    c.Centre = fPosition;
    c.Left = bVector2(fLeftPosition.x, fLeftPosition.z);
    c.Right = bVector2(fRightPosition.x, fRightPosition.z);
    // Forward is the left-to-right vector turned a quarter, so it follows the bounds and not
    // fForwardVector. With Left (-4, 0) and Right (4, 0) it is (0, 1), and the offsets come out as
    // -4 and 4. Forward must be set before the two offsets, which are measured across it.
    const bVector2 across(-(c.Right.y - c.Left.y), c.Right.x - c.Left.x);
    bNormalize(&c.Forward, &across);
    c.LeftOffset = CookieLateral(c.Left.x, c.Left.y, c.Centre, c.Forward);
    c.RightOffset = CookieLateral(c.Right.x, c.Right.y, c.Centre, c.Forward);
    c.SegmentParameter = PackParameter(fSegTime);
    // The field has 15 bits, so the number is masked to fit; the sixteenth bit holds the node.
    c.SegmentNumber = static_cast<uint16_t>(fSegmentInd) & 0x7FFFu;
    c.SegmentNodeInd = fNodeInd & 1;
    if (wasEmpty)
        mCurrentCookie = c;
    // On a full trail the new cookie pushes out the oldest and every position counted from it
    // moves down by one. Lowering both indices keeps them on the same cookies; they stop at 0.
    if (pCookieTrail->Count() >= pCookieTrail->Capacity()) {
        nCookieIndex = nCookieIndex > 0 ? nCookieIndex - 1 : 0;
        nBestLineIndex = nBestLineIndex > 0 ? nBestLineIndex - 1 : 0;
    }
    pCookieTrail->AddNew(c);
    // At the cookie just laid every line has moved nothing.
    centreDist = edgeDist = 0.0f;
}

int WRoadNav::ClosestCookieAhead(const UMath::Vector3 &pos, NavCookie *interpolated_cookie) {
    return ClosestCookieAhead(pos, nullptr, 0, interpolated_cookie);
}

// Looks for the place where the point changes from past one cookie to short of the next, and gives
// the index of the later one. For cookies at 0, 3 and 6 m and a point at 4 m the dots are 4, 1 and
// -2, so the result is 2. A point beyond the last cookie, or an empty list, gives -1.
int WRoadNav::ClosestCookieAhead(const UMath::Vector3 &pos, const NavCookie *cookies, int num_cookies,
                                 NavCookie *) {
    if (!cookies) {
        if (!pCookieTrail)
            return -1;
        num_cookies = pCookieTrail->Count();
    }
    int result = -1;
    float best = 0.0f, prevDot = 0.0f;
    for (int i = 0; i < num_cookies; ++i) {
        const NavCookie &c = cookies ? cookies[i] : pCookieTrail->NthOldest(i);
        const float dx = pos.x - c.Centre.x, dz = pos.z - c.Centre.z;
        const float d2 = dx * dx + dz * dz;
        const float dot = c.Forward.x * dx + c.Forward.y * dz;
        if (i == 0) {
            // A point short of the first cookie has no earlier one to change sign against, so it
            // is taken as ahead here.
            if (dot < 0.0f) {
                result = 0;
                best = d2;
            }
        } else if (dot * prevDot < 0.0f && (result < 0 || d2 < best)) {
            result = i;
            best = d2;
        }
        prevDot = dot;
    }
    return result;
}

void WRoadNav::UpdateOccludedPosition(bool, bool) {
    if (!bCookieTrail || !pCookieTrail || !pAIVehicle || pCookieTrail->IsEmpty())
        return;
    ISimable *simable = pAIVehicle->QueryInterface<ISimable>();
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!body)
        return;
    const UMath::Vector3 &car = body->GetPosition();
    const bool traffic = fNavType == kTypeTraffic;
    const float lookMin = 2.0f, lookMax = traffic ? 4.0f : 8.0f, outBoundsBias = traffic ? 1.5f : 1.0f;
    float lookAhead = lookMin, currentDot = 0.0f;
    const Trail &trail = *pCookieTrail;
    const int count = trail.Count();
    // The trail may have been shortened since the last call, so the index is brought back into
    // range before use.
    if (nCookieIndex >= count)
        nCookieIndex = count - 1;
    if (nCookieIndex < 0)
        nCookieIndex = 0;
    // The scan starts at the current index, so the vehicle's place in the trail moves only
    // forward. It goes on past cookies still ahead, up to lookAhead, since a later one may already
    // have been passed.
    for (int n = nCookieIndex; n < count; ++n) {
        const NavCookie &c = trail.NthOldest(n);
        const float dot = Along(car.x, car.z, c.Centre, c.Forward);
        if (dot >= 0.0f) {
            nCookieIndex = n;
            currentDot = dot;
            const float lateral = CookieLateral(car.x, car.z, c.Centre, c.Forward);
            // Distance outside the nearer bound, negative inside. A car outside the bounds looks
            // further ahead: 0.5 m out, not in traffic, the reach grows from 2 to 2 + 2 * (1 +
            // 0.5) = 5 m. It grows with each passed cookie up to lookMax.
            const float out = std::max(lateral - c.RightOffset, c.LeftOffset - lateral);
            lookAhead = std::min(lookMax, lookAhead + lookMin * std::max(0.0f, outBoundsBias + out));
        }
        if (dot < -lookAhead)
            break;
    }
    const NavCookie &c = trail.NthOldest(nCookieIndex);
    NavCookie &cur = mCurrentCookie;
    if (nCookieIndex + 1 < count) {
        const NavCookie &d = trail.NthOldest(nCookieIndex + 1);
        const float sum = currentDot + std::fabs(Along(car.x, car.z, d.Centre, d.Forward));
        // Share of the way from cookie c to d. A car 1 m past c and 2 m short of d gets 1/3; when
        // both distances are almost zero it stays at c and the division is avoided.
        const float blend = sum > 0.001f ? currentDot / sum : 0.0f;
        auto mix = [blend](float a, float b) { return a + (b - a) * blend; };
        cur.Left = bVector2(mix(c.Left.x, d.Left.x), mix(c.Left.y, d.Left.y));
        cur.Right = bVector2(mix(c.Right.x, d.Right.x), mix(c.Right.y, d.Right.y));
        bVector2 f(mix(c.Forward.x, d.Forward.x), mix(c.Forward.y, d.Forward.y));
        // Mixing two unit vectors gives a shorter one, so the result is brought back to length 1;
        // the lateral distance below relies on that.
        const float fl = std::max(1e-6f, std::sqrt(f.x * f.x + f.y * f.y));
        cur.Forward = bVector2(f.x / fl, f.y / fl);
        cur.Centre = UMath::Vector3(mix(c.Centre.x, d.Centre.x), mix(c.Centre.y, d.Centre.y),
                                    mix(c.Centre.z, d.Centre.z));
        cur.LeftOffset = mix(c.LeftOffset, d.LeftOffset);
        cur.RightOffset = mix(c.RightOffset, d.RightOffset);
        const float cp = c.GetSegmentParameter(), dp = d.GetSegmentParameter();
        if (c.SegmentNumber == d.SegmentNumber) {
            cur.SegmentNumber = c.SegmentNumber;
            cur.SegmentNodeInd = c.SegmentNodeInd;
            cur.SegmentParameter = PackParameter(mix(cp, dp));
        } else {
            const float lenC = WRoadNetwork::GetSegment(c.SegmentNumber)->GetLength();
            const float lenD = WRoadNetwork::GetSegment(d.SegmentNumber)->GetLength();
            const float rest = lenC * (1.0f - cp);
            const float whole = rest + lenD * dp;
            // Share of the way between the cookies that lies on c's segment, counting just these
            // two segments. With 2 m left on the first and 1 m done on the second it is 2/3, and a
            // smaller blend keeps the first segment.
            const float frac = whole > 0.0f ? rest / whole : 0.0f;
            if (blend < frac) {
                cur.SegmentNumber = c.SegmentNumber;
                cur.SegmentNodeInd = c.SegmentNodeInd;
                cur.SegmentParameter = PackParameter(1.0f + (blend - frac) * (1.0f - cp));
            } else {
                cur.SegmentNumber = d.SegmentNumber;
                cur.SegmentNodeInd = d.SegmentNodeInd;
                cur.SegmentParameter = PackParameter((blend - frac) * dp);
            }
        }
    } else {
        cur.Forward = c.Forward;
        cur.LeftOffset = c.LeftOffset;
        cur.RightOffset = c.RightOffset;
        cur.SegmentNumber = c.SegmentNumber;
        cur.SegmentNodeInd = c.SegmentNodeInd;
        // There is no next cookie to blend with, so the last cross-section is slid straight along
        // its forward to the car, keeping its height.
        const float mx = c.Forward.x * currentDot, mz = c.Forward.y * currentDot;
        cur.Left = bVector2(c.Left.x + mx, c.Left.y + mz);
        cur.Right = bVector2(c.Right.x + mx, c.Right.y + mz);
        cur.Centre = UMath::Vector3(c.Centre.x + mx, c.Centre.y, c.Centre.z + mz);
    }
    const float lateral = CookieLateral(car.x, car.z, cur.Centre, cur.Forward);
    // Adding the half width measures from the car's side instead of its centre. A half width of 1
    // m with the centre 0.4 m inside the bound gives 0.6, so the value turns positive before the
    // centre leaves the road.
    mOutOfBounds = fVehicleHalfWidth + std::max(lateral - cur.RightOffset, cur.LeftOffset - lateral);
    // Stops at the first cookie at least 3 m ahead of the car. The index never moves back here,
    // and it equals count when no cookie is that far ahead.
    while (nBestLineIndex < count) {
        const NavCookie &b = trail.NthOldest(nBestLineIndex);
        if (-Along(car.x, car.z, b.Centre, b.Forward) >= 3.0f)
            break;
        ++nBestLineIndex;
    }
}

bool WRoadNav::IsPointInCookieTrail(const UMath::Vector3 &p, float margin) {
    if (!pCookieTrail)
        return false;
    const int i = ClosestCookieAhead(p, nullptr);
    // Cookies before the vehicle's index are road already driven and do not count; -1 covers an
    // empty trail and a point beyond its end.
    if (i < 0 || i < nCookieIndex)
        return false;
    const NavCookie &c = pCookieTrail->NthOldest(i);
    // The lateral test ignores height, so this keeps roads above or below, such as a bridge, from
    // matching.
    if (std::fabs(p.y - c.Centre.y) > 5.0f)
        return false;
    const float lateral = CookieLateral(p.x, p.z, c.Centre, c.Forward);
    return lateral >= c.LeftOffset - margin && lateral <= c.RightOffset + margin;
}

bool WRoadNav::IsSegmentInCookieTrail(int segment_number, bool use_whole_path) {
    if (!pCookieTrail)
        return false;
    // Without use_whole_path the search begins at the vehicle's cookie, leaving out the segments
    // behind it.
    for (int i = use_whole_path ? 0 : nCookieIndex; i < pCookieTrail->Count(); ++i)
        if (pCookieTrail->NthOldest(i).SegmentNumber == segment_number)
            return true;
    return false;
}

// The closest segment.

short WRoadNav::FindClosestSegmentInd(const UMath::Vector3 &point, const UMath::Vector3 &dir, float dirWeight,
                                      UMath::Vector3 &closestPoint, float &time) {
    const WGrid *grid = WGridMaker::Grid();
    if (!grid || !WRoadNetwork::IsValid())
        return -1;
    // The search's own list: one kept between searches would stay in
    // whatever pool the first search ran under, the race's overlay too.
    std::vector<uint32_t> segments;
    segments.reserve(64);
    UVector3 ndir(dir);
    ndir.Normalize();
    // The search widens only while nothing passes the filters. The first radius with a candidate
    // decides, and after three empty ones the result is -1 with closestPoint and time left
    // unwritten.
    const float radii[3] = {32.0f, 80.0f, 160.0f};
    for (float radius : radii) {
        WGridNodeIndList cells;
        cells.reserve(64);
        grid->FindNodes(point, radius, cells);
        WRoadNetwork::GetGridSegments(cells, segments);
        short result = -1;
        float bestScore = 20000.0f;
        for (uint32_t index : segments) {
            if (index >= WRoadNetwork::GetNumSegments())
                continue;
            const WRoadSegment &s = *WRoadNetwork::GetSegment(static_cast<int>(index));
            // The filters add up: a segment has to satisfy each one that is switched on.
            if ((bDecisionFilter && s.IsDecision()) || (bRaceFilter && !s.IsInRace()) ||
                (bTrafficFilter && !s.IsTrafficAllowed()) || (bCopFilter && !s.ShouldCopsConsider()))
                continue;
            // The chord's ends and direction, taken once for the candidate.
            UMath::Vector3 a, b, at;
            WRoadNetwork::GetSegmentEndPoints(s, a, b);
            UVector3 d = UVector3(b) - a;
            d.Normalize();
            float t = WRoadNetwork::GetLinePointIntersect(a, b, point, at, true);
            float distance;
            if (s.IsCurved()) {
                // On a curve the chord only gives a starting parameter. The point is moved onto
                // the curve first, because the search measures from it, then refined in steps of 1
                // m and then 0.25 m.
                WRoadNetwork::GetPointOnSegment(s, t, at);
                FindClosestOnSpline(point, at, t, 1.0f, static_cast<int>(index));
                distance = FindClosestOnSpline(point, at, t, 0.25f, static_cast<int>(index));
            } else {
                distance = Len3(point, at);
            }
            float score = distance;
            // With a direction weight the distance is taken to the road's surface instead of its
            // centre line, so a point anywhere across a wide road is not penalised for being off
            // the centre.
            if (dirWeight > 0.0f) {
                UMath::Vector3 p, v = d;
                if (s.IsCurved()) {
                    WRoadNetwork::GetPointAndVecOnSegment(s, t, p, v);
                } else {
                    const float tc = Clamp01(t);
                    p = UMath::Vector3(a.x + (b.x - a.x) * tc, a.y + (b.y - a.y) * tc,
                                       a.z + (b.z - a.z) * tc);
                }
                UVector3 rt(v.z, 0.0f, -v.x);
                rt.Normalize();
                UVector3 offset = UVector3(point) - p;
                const float side = rt.Dot(offset);
                float edges[2][2];
                for (int end = 0; end < 2; ++end) {
                    const WRoadProfile &pr = *WRoadNetwork::GetSegmentProfile(s, end);
                    const bool inverted = s.IsProfileInverted(end);
                    const int n = pr.fNumZones;
                    // An inverted profile is read from its other side, so the lane order and the
                    // split both flip: 4 zones with the middle at 1 split at 3. Lanes before the
                    // split lie left of the centre and get negative offsets. The profile needs at
                    // least one zone, as its first and last are read below.
                    const int split = inverted ? n - pr.fMiddleZone : pr.fMiddleZone;
                    auto lane = [&](int i) -> const WRoadLane & {
                        return pr.GetLane(inverted ? n - 1 - i : i);
                    };
                    auto off = [&](int i) { return i < split ? -lane(i).GetOffset() : lane(i).GetOffset(); };
                    edges[end][0] = off(0) - lane(0).GetWidth() * 0.5f;
                    edges[end][1] = off(n - 1) + lane(n - 1).GetWidth() * 0.5f;
                }
                const float left = edges[0][0] + (edges[1][0] - edges[0][0]) * t;
                const float right = edges[0][1] + (edges[1][1] - edges[0][1]) * t;
                // Only the sideways part beyond the edge is kept. With side 5 and the right edge
                // at 3.5 the excess is 1.5; between the edges it is 0, leaving just height and
                // lengthwise distance.
                const float excess = side > right ? side - right : side < left ? side - left : 0.0f;
                offset += rt * (excess - side);
                distance = offset.Magnitude();
                const float dd = ndir.Dot(d);
                // A two-way road fits in either direction, a one-way road only along its own. At
                // weight 1 a crosswise heading costs 10 m and driving against a one-way road 20 m.
                const float dirScore = s.IsOneWay() ? 1.0f - dd : 1.0f - std::fabs(dd);
                score = distance + dirScore * 10.0f * dirWeight;
            }
            // The first candidate is taken whatever its score, so a segment that passes the
            // filters is enough for a result.
            if (result < 0 || score < bestScore) {
                result = static_cast<short>(index);
                bestScore = score;
                closestPoint = at;
                time = t;
            }
        }
        if (result >= 0)
            return result;
    }
    return -1;
}

// Walks from the given start along the segment while the distance does not grow. intersectPoint
// and timeStep must describe the same place on entry, and both are updated to the best one found.
// It stops at the first rise, so it finds the low point nearest the start. incStep must be above
// zero, or t would stand still and the loop would not end.
float WRoadNav::FindClosestOnSpline(const UMath::Vector3 &point, UMath::Vector3 &intersectPoint,
                                    float &timeStep, float incStep, int segmentIndex) {
    const WRoadSegment &s = *WRoadNetwork::GetSegment(segmentIndex);
    const float segLen = std::max(1.0f, s.GetLength());
    // Turns metres into segment time: 1 m on a 50 m segment is 0.02. The length is held to at
    // least 1, which avoids dividing by zero.
    float stepT = incStep / segLen;
    UMath::Vector3 fwd;
    WRoadNetwork::GetSegmentForwardVector(s, fwd);
    // The start lies beyond the point along the segment's forward, so the walk goes back towards
    // the segment's start.
    if ((UVector3(intersectPoint) - point).Dot(fwd) > 0.0f)
        stepT = -stepT;
    float best = Len3(intersectPoint, point);
    for (;;) {
        const float t = timeStep + stepT;
        if (!(t > 0.0f && t < 1.0f))
            break;
        UMath::Vector3 p;
        WRoadNetwork::GetPointOnSegment(s, t, p);
        const float d = Len3(p, point);
        if (d > best)
            break;
        intersectPoint = p;
        timeStep = t;
        best = d;
    }
    return best;
}
