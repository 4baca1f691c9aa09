#include "World/common/WTriggerManager.hpp"

// The trigger pass comes with the world collision data.
void WTriggerManager::Update(float) {}
