#pragma once
// A traffic car: its think task is staggered against the other traffic
// cars, it drives with the simple controller, and gameplay starts it
// driving at a speed when it puts it on the road.

#include "AI/common/AIVehicle.hpp"

class AIVehicleTraffic : public AIVehicle, public ITrafficAI {
public:
    explicit AIVehicleTraffic(const BehaviorParams &bp);
    ~AIVehicleTraffic() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleTraffic".
    static Behavior *Construct(const BehaviorParams &bp);

    // ITrafficAI
    void StartDriving(float speed) override;

    void Update(float dT) override;

    // The think-task phase the next traffic car gets.
    static float mStagger;

private:
    static float NextStagger();
};
