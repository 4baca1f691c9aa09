#include "AI/common/AITarget.hpp"

// No target exists until the AI drivers do.
void AITarget::TrackAll() {}
