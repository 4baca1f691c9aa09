/*
 * Holds plain data for driven paths: a fixed buffer of motion samples, a growable list of
 * positions with speeds, and a manager that links simulated objects to buffers by handle. The
 * manager points to trajectories by raw pointer and has no code that creates or frees them, so
 * ownership lies with whoever fills its set and map.
 */
#pragma once
// Records of driven trajectories, a development aid: the sample and line
// types and the one manager, which stays stopped (nothing records or plays
// through it).

#include <cstdint>
#include <map>
#include <set>

#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLVector.hpp"

// One sample of a car's motion.
struct TrajectoryPoint {
    TrajectoryPoint()
        : mPosition(0.0f, 0.0f, 0.0f), mSlipAngleDirection(0.0f, 0.0f, 0.0f),
          mSteeringDirection(0.0f, 0.0f, 0.0f), mTime(0.0f), mSpeed(0.0f), mGas(0.0f), mBrake(0.0f) {}

    UMath::Vector3 mPosition;
    UMath::Vector3 mSlipAngleDirection;
    UMath::Vector3 mSteeringDirection;
    float mTime;
    float mSpeed;
    float mGas;
    float mBrake;
};

struct Trajectory {
    // The whole buffer sits inside the struct, so a Trajectory takes room for 1000 samples
    // whatever mNumberOfPoints says.
    static constexpr unsigned int kMaxPoints = 1000;

    TrajectoryPoint points[kMaxPoints];
    uint32_t mNumberOfPoints = 0;
    float mMaxDuration = 0.0f;
    float mMinDistance = 0.0f;
    float mMinTime = 0.0f;
    int32_t mVisibilityFlag = 0;
};

struct RacingLinePoint {
    UMath::Vector3 position;
    float speed;
};

class RacingLine {
public:
    RacingLine() {}
    virtual ~RacingLine() {}
    RacingLine(const RacingLine &) = delete;
    RacingLine &operator=(const RacingLine &) = delete;

    void Clear() { mPoints.clear(); }
    void AddPoint(const UMath::Vector3 &position, float speed) {
        mPoints.push_back(RacingLinePoint{position, speed});
    }
    // Refers to the live list, so a caller sees later Clear and AddPoint calls through it.
    const UTL::Vector<RacingLinePoint> &GetPoints() const { return mPoints; }

private:
    UTL::Vector<RacingLinePoint> mPoints;
    TrajectoryPoint mTrajectoryPoint;
};

class TrajectoryManager {
public:
    enum State {
        STOPPED = 0,
        PAUSED = 1,
        PLAYING = 2,
        RECORDING = 3,
    };

    // Orders trajectories by address.
    struct TrajectoryComparison {
        // Two trajectories with equal samples are still separate entries, and the set's iteration
        // order follows memory layout, so it can differ between runs.
        bool operator()(const Trajectory *a, const Trajectory *b) const { return a < b; }
        uint32_t mUnused = 0;
    };

    TrajectoryManager() {}
    TrajectoryManager(const TrajectoryManager &) = delete;
    TrajectoryManager &operator=(const TrajectoryManager &) = delete;

    std::set<Trajectory *, TrajectoryComparison> mPhysicsTrajectories;
    std::map<HSIMABLE, Trajectory *> mSimableToTrajectory;
    TrajectoryComparison mTrajectoryComparison;
    State mState = STOPPED;
    float mReplaySpeed = 1.0f;
    float mReadingTime = 0.0f;
    int32_t mLastTrajectoryIndex = 0;
    TrajectoryPoint mTrajectoryPoint;
    bool mAdjustAllToStartAt0 = false;
};

// Made before main, stopped for the whole run.
extern TrajectoryManager theTrajectoryManager;
