#pragma once
// The road navigator as its readers see it: its validity, place and the
// cookie trail of road-edge and centre points it lays ahead of the car.
// Nothing fills a trail or places a navigator until the road network is
// loaded from the track.

#include "Misc/CookieTrail.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

struct NavCookie {
    bVector2 Left; // road edges, x and z
    bVector2 Right;
    UMath::Vector3 Centre;
};

class WRoadNav {
public:
    enum ENavType {
        kTypeNone = 0,
        kTypeTraffic = 1,
        kTypeDirection = 2,
        kTypePath = 3,
    };
    enum ELaneType {
        kLaneRacing = 0,
        kLaneTraffic = 1,
        kLaneDrag = 2,
        kLaneCop = 3,
        kLaneAny = 4,
        kLaneReset = 5,
    };

    bool IsValid() const { return fValid; }
    // Places the navigator on the closest road segment; without a loaded
    // road network there is none and it stays invalid.
    void InitAtPoint(const UMath::Vector3 &, const UMath::Vector3 &, bool, float) { fValid = false; }
    void SnapToSelectableLane() {}
    // Against the race direction on the race route; off the route never.
    bool IsWrongWay() const { return false; }
    // The cookie at the navigator's index plus k; null without a trail in use.
    const NavCookie *GetCookie(int k) const {
        if (!fValid || !bCookieTrail || !pCookieTrail || pCookieTrail->IsEmpty())
            return nullptr;
        return &pCookieTrail->Get(nCookieIndex + k);
    }

    bool fValid = false;
    ENavType fNavType = kTypeNone;
    ELaneType fLaneType = kLaneRacing;
    bool bRaceFilter = false;
    bool bDecisionFilter = false;
    int fNodeInd = 0;
    int fSegmentInd = 0;
    UMath::Vector3 fPosition{0.0f, 0.0f, 0.0f};
    UMath::Vector3 fForwardVector{0.0f, 0.0f, 1.0f};
    int nCookieIndex = 0;
    CookieTrail<NavCookie, 78> *pCookieTrail = nullptr;
    bool bCookieTrail = false;
};

// The drive gates of a computer driver.
struct road_gate {
    bVector2 position;  // x and z
    bVector2 direction; // across the road
    float left, right;  // widths to each side
};

template <int N> struct gate_vector {
    int start = 0;
    int count = 0;
    road_gate gates[N] = {};
};
