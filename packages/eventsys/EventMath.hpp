#pragma once
// The vector types that event records and their run-time context carry:
// four floats (quaternions too) and three floats.

#include "Nokra/bVector.hpp"

namespace EventSys {
using Vector4 = bVector4;
using Vector3 = bVector3;
} // namespace EventSys
