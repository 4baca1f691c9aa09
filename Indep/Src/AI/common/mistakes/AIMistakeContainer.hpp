/*
 * Splits the work between containers, which own a list of mistakes and decide which one runs, and
 * mistakes, which rate themselves and act on the car. Both bases are factories keyed by a UCrc32,
 * and concrete classes offer a static Construct with the matching signature. A mistake is asked
 * for GetProbability at a roll and for GetScore on updates while enabled; once chosen it gets
 * BeginMistake, then Update for as long as it stays best.
 */
#pragma once
// The scripted mistakes of a computer racer: a container, made by name from
// the driver style, enables each mistake by its probability every 5 to 7 s
// and runs the enabled one with the best score.

#include <cstddef>
#include <list>

#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class AIVehicle;
class AIMistake;
class IVehicleAI;

// Carries the car through the factory to the constructor, which also accepts a null pointer and
// then leaves the car null.
struct AIMistakeContainerParams {
    AIVehicle *mAI;
};

class AIMistakeContainer : public UCOM::Factory<AIMistakeContainerParams *, AIMistakeContainer, UCrc32> {
public:
    typedef std::list<AIMistake *> MistakeList;

    // Virtual because containers are handled through this base; it deletes the mistakes in the
    // list.
    virtual ~AIMistakeContainer();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual void Update(float dt);
    virtual bool ShouldCheckForMistakes();
    virtual void Draw() {}
    // Ends the running mistake and holds the next roll off for `delay` seconds.
    virtual void StopMistake(float delay);

    AIVehicle *GetAI() const { return mAI; }
    // The container keeps ownership of the returned mistake, so callers must not delete it. Null
    // means nothing was added.
    AIMistake *AddMistake(const char *name);
    AIMistake *GetCurrentMistake() const { return mCurrentMistake; }
    const MistakeList &GetMistakes() const { return mMistakes; }
    float GetNextMistakeTime() const { return mNextMistake; }
    // Meant to be called from outside: a back-bumping car sets it on its target's container.
    void RequestBrake() { mRequestBrakeFlag = true; }
    bool HasBrakeRequest() const { return mRequestBrakeFlag; }

protected:
    explicit AIMistakeContainer(AIMistakeContainerParams *params);
    void ControlMistakes();

    AIVehicle *mAI;
    // Points at an entry of mMistakes, or is null when none runs; it owns nothing itself.
    AIMistake *mCurrentMistake;
    MistakeList mMistakes;
    // Simulation time before which no new roll takes place.
    float mNextMistake;
    bool mEnabled;
    bool mRequestBrakeFlag;
};

// Fills its list in the constructor and keeps the base's rule for when mistakes may run.
class AIGripMistakeContainer : public AIMistakeContainer {
public:
    explicit AIGripMistakeContainer(AIMistakeContainerParams *params);
    static AIMistakeContainer *Construct(AIMistakeContainerParams *params) {
        return new AIGripMistakeContainer(params);
    }
};

class AIDragMistakeContainer : public AIMistakeContainer {
public:
    explicit AIDragMistakeContainer(AIMistakeContainerParams *params);
    static AIMistakeContainer *Construct(AIMistakeContainerParams *params) {
        return new AIDragMistakeContainer(params);
    }
    bool ShouldCheckForMistakes() override;
};

struct AIMistakeParams {
    AIVehicle *mAI;
};

// Base of the mistakes. Each instance is tied to one car and keeps its state between runs, so
// BeginMistake has to reset whatever must not carry over.
class AIMistake : public UCOM::Factory<AIMistakeParams *, AIMistake, UCrc32> {
public:
    virtual ~AIMistake() {}

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // A mistake that does not override this is enabled at each roll.
    virtual float GetProbability() { return 1.0f; }
    // Only a score above 0 can be chosen. It is also called on enabled mistakes that are not
    // running, so an override must cope with both cases, usually by testing IsCurrentMistake.
    virtual float GetScore(float dt) = 0;
    virtual void BeginMistake() {}
    // Runs when another mistake takes over or StopMistake ends this one, but not when the mistake
    // is dropped because no score is above 0.
    virtual void FinishMistake() {}
    virtual void Update(float) {}
    virtual void Draw() {}
    virtual char GetAbbreviation() const { return 'M'; }

    AIVehicle *GetAI() const { return mAI; }
    bool IsCurrentMistake() const;
    void SetEnabled(bool e) { mEnabled = e; }
    bool IsEnabled() const { return mEnabled; }

protected:
    explicit AIMistake(AIMistakeParams *params);

    AIVehicle *mAI;
    // Set by the container's rolls and cleared by StopMistake; a disabled mistake is not even
    // scored.
    bool mEnabled;
};

// Brakes late and corners hard where the line bends.
class AILateBrakeMistake : public AIMistake {
public:
    explicit AILateBrakeMistake(AIMistakeParams *params);
    static AIMistake *Construct(AIMistakeParams *params) { return new AILateBrakeMistake(params); }
    float GetProbability() override;
    float GetScore(float dt) override;
    void BeginMistake() override { mTimeActive = 0.0f; }
    void Update(float dt) override;
    char GetAbbreviation() const override { return 'L'; }
    float GetTimeActive() const { return mTimeActive; }

private:
    // Seconds since the current run began, compared with the 15 s limit in GetScore.
    float mTimeActive;
};

// Leans on a car running alongside.
class AISideBumpingMistake : public AIMistake {
public:
    explicit AISideBumpingMistake(AIMistakeParams *params);
    static AIMistake *Construct(AIMistakeParams *params) { return new AISideBumpingMistake(params); }
    float GetProbability() override;
    float GetScore(float dt) override;
    void BeginMistake() override;
    void FinishMistake() override { mTarget = nullptr; }
    void Update(float dt) override;
    char GetAbbreviation() const override { return 'S'; }
    IVehicleAI *GetTarget() const { return mTarget; }

private:
    // Not owned. Chosen in GetScore and null until a first neighbour qualifies.
    IVehicleAI *mTarget;
    float mTargetSpeed;
};

// Pushes into the car ahead.
class AIBackBumpingMistake : public AIMistake {
public:
    explicit AIBackBumpingMistake(AIMistakeParams *params);
    static AIMistake *Construct(AIMistakeParams *params) { return new AIBackBumpingMistake(params); }
    float GetProbability() override;
    float GetScore(float dt) override;
    void BeginMistake() override;
    void FinishMistake() override;
    void Update(float dt) override;
    char GetAbbreviation() const override { return 'B'; }
    // Yields 1 or 0 as a float, so GetScore can return it directly as a score.
    float IsBumpable(IVehicleAI *other, float distance) const;
    IVehicleAI *GetTarget() const { return mTarget; }

private:
    IVehicleAI *mTarget;
    float mLastTargetSpeed;
    // Smoothed target speed, used as the lowest speed to brake to while pushing.
    float mAverageSpeed;
    // Simulation time of the last FinishMistake. It starts at 0, so no bump begins in the first 2
    // s of simulation time either.
    float mLastBumping;
};

// Stages for a drag race with a random amount of boost.
class AIDragStagingMistake : public AIMistake {
public:
    explicit AIDragStagingMistake(AIMistakeParams *params);
    static AIMistake *Construct(AIMistakeParams *params) { return new AIDragStagingMistake(params); }
    float GetScore(float dt) override;
    void BeginMistake() override;
    void FinishMistake() override;

private:
    float mTargetBoost;
};

// Over-braking; it keeps a score of 0, so it never runs.
class AIBrakeTooMuchMistake : public AIMistake {
public:
    explicit AIBrakeTooMuchMistake(AIMistakeParams *params) : AIMistake(params) {}
    static AIMistake *Construct(AIMistakeParams *params) { return new AIBrakeTooMuchMistake(params); }
    float GetProbability() override;
    float GetScore(float) override { return 0.0f; }
    void Update(float dt) override;
    char GetAbbreviation() const override { return 'T'; }
};
