#pragma once
// The state a racing action keeps for blending its car back onto the racing
// line along a smoothed merge curve: the car, the line and the merge line,
// the merge line resampled with its tangents and curvatures, the fitted
// spline and how far along the blend the car is.

#include <vector>

#include "Physics/LineSmoother.hpp"
#include "UMath/UMath.hpp"

struct VehicleRacingLine {
    static constexpr int kMaxSmoothedPoints = 60;
    static constexpr int kMaxControlPoints = 60;
    static constexpr int kMaxKnots = 60;

    // A weighted control polygon with its degree and knot vector.
    struct Curve {
        UMath::Vector4 Pw[kMaxControlPoints];
        int n = 0;
        int p = 0;
        float U[kMaxKnots];
        int m = 0;
    };

    // Both lines empty; a cubic of 20 control points and 24 knots to fit.
    VehicleRacingLine() {
        mCurve.p = 3;
        mCurve.n = 20;
        mCurve.m = mCurve.n + mCurve.p + 1;
    }

    UMath::Vector3 mVehiclePosition;
    UMath::Vector3 mVehicleVelocity;
    std::vector<UMath::Vector3> mRacingLine;
    std::vector<UMath::Vector3> mMergeLine;
    UMath::Vector3 mSmoothedMergeLine[kMaxSmoothedPoints];
    UMath::Vector3 mSmoothedTangents[kMaxSmoothedPoints];
    float mSmoothedCurvatures[kMaxSmoothedPoints];
    float mDistanceToMergeLine;
    UMath::Vector3 mVectorToMergeLine;
    UMath::Vector3 mProjectionOfVehicleOnMergeLine;
    Curve mCurve;
    int mIndexInSmoothedMergeLine = 0;
    float mBlendFactor;
    float mDistanceToRacingLineAtMergeStart;
    bool mJustRecomputedMergeLine = false;
    int mDirectionOfTravel;
    int mSideOfRoad;
    const UMath::Vector3 *mLastPointMergedIntoRaceLine;
    const UMath::Vector3 *mPenultimatePointMergedIntoRaceLine;
    LineSmoother mLineSmoother;
};
