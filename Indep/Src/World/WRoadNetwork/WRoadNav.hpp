#pragma once
// The road navigator as its readers see it: its validity, place and the
// cookie trail of road-edge and centre points it lays ahead of the car.
// Nothing fills a trail until the road network is loaded from the track.

#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

struct NavCookie {
    bVector2 Left; // road edges, x and z
    bVector2 Right;
    UMath::Vector3 Centre;
};

template <typename T, int N> struct CookieTrail {
    int mCount = 0;
    int mLast = -1;
    int mCapacity = N;
    T mData[N] = {};

    bool IsEmpty() const { return mCount <= 0; }
    // Cookie k of the trail; the trail holds at least one.
    const T &Get(int k) const {
        if (mCount < mCapacity) {
            const int i = k % mCount;
            return mData[i < 0 ? i + mCount : i];
        }
        const int i = (mLast + 1 + k) % mCapacity;
        return mData[i < 0 ? i + mCapacity : i];
    }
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
