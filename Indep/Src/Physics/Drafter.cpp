#include "Physics/Drafter.hpp"

// No drafter registers until the cars' chassis behaviours exist.
void UpdateDrafters(float) {}
