#include "World/common/WTriggerManager.hpp"

#include "Nokra/FastMem.hpp"

void *WTriggerManager::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "WTriggerManager");
}

void WTriggerManager::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "WTriggerManager");
}

// The trigger pass comes with the world collision data.
void WTriggerManager::Update(float) {}
