#pragma once
// What computer drivers aim at: every registered simable, with where it was
// when it was last tracked. Every target is refreshed once per tick, right
// after the rigid bodies moved.

#include <cstddef>

#include "UMath/UMath.hpp"

class ISimable;

class AITarget {
public:
    static constexpr std::size_t kMaxTargets = 160;

    static void Register(ISimable *simable);
    static void UnRegister(ISimable *simable);
    // Refreshes one target after it moved.
    static void Track(ISimable *simable);
    static void TrackAll();

    static std::size_t Count();
    static bool IsRegistered(const ISimable *simable);
    // The position last tracked; false for an unregistered simable.
    static bool GetTrackedPosition(const ISimable *simable, UMath::Vector3 &position);
};
