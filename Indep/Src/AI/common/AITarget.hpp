#pragma once
// What a computer driver aims at: another simulated object or a fixed point
// with a direction. Every target is on one list and refreshed once per tick,
// right after the rigid bodies moved; only registered objects (every vehicle)
// may be aimed at.

#include <cstddef>

#include "Nokra/bList.hpp"
#include "UMath/UMath.hpp"

class ISimable;

class AITarget : public bTNode<AITarget> {
public:
    // The most objects that may be aimed at: every simable the game makes at once.
    static constexpr std::size_t kMaxValidTargets = 160;

    explicit AITarget(ISimable *owner);
    virtual ~AITarget();
    AITarget(const AITarget &) = delete;
    AITarget &operator=(const AITarget &) = delete;

    void Clear();
    void Aquire(ISimable *s);
    void Aquire(const UMath::Vector3 &position);
    void Aquire(const UMath::Vector3 &position, const UMath::Vector3 &direction, bool breaker);
    void Aquire(const AITarget *other);

    bool IsValid() const { return mValid; }
    bool IsSimable() const { return mTargetSimable != nullptr; }
    bool IsBreaker() const { return mIsBreaker; }
    void SetBreaker(bool breaker) { mIsBreaker = breaker; }
    bool IsTarget(const ISimable *s) const { return mValid && s && mTargetSimable == s; }
    ISimable *GetSimable() const { return mTargetSimable; }
    ISimable *GetOwner() const { return mOwner; }
    const UMath::Vector3 &GetPosition() const { return mTargetPosition; }
    const UMath::Vector3 &GetDirection() const { return mTargetDirection; }
    const UMath::Vector3 &GetDirTo() const { return mDirTo; }
    float GetDistTo() const { return mDistTo; }
    // The targeted body's forward vector, or the point's direction.
    const UMath::Vector3 &GetForwardVector() const { return mTargetDirection; }
    // The targeted body's speed and velocity; 0 for a point.
    float GetSpeed() const;
    UMath::Vector3 GetLinearVelocity() const;

    // Registers an object that may be aimed at; false (with a message) when
    // the list is full.
    static bool Register(ISimable *s);
    static void UnRegister(ISimable *s);
    static bool CanAquire(const ISimable *s);
    // Refreshes every target on or owned by an object placed elsewhere.
    static void Track(const ISimable *s);
    static void TrackAll();
    static std::size_t GetNumValidTargets();

private:
    void TrackInternal();

    ISimable *mOwner;
    UMath::Vector3 mTargetPosition;
    ISimable *mTargetSimable;
    UMath::Vector3 mTargetDirection;
    bool mValid;
    UMath::Vector3 mDirTo;
    float mDistTo;
    bool mIsBreaker;
};
