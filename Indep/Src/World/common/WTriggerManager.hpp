#pragma once
// The world trigger manager: one object, there while the collision assets
// are loaded, whose per-tick pass fires the triggers that bodies touch.

#include <cstddef>

class WTriggerManager {
public:
    void Update(float dT);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    static constinit inline WTriggerManager *fgTriggerManager = nullptr;
};
