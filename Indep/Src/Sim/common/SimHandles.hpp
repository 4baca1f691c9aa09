#pragma once
// Handles of simulated objects, models and activities. The console declared
// them as pointers but filled them with sequence numbers; here they are
// 32-bit integers (0 = none).

#include <cstdint>

using HSIMABLE = uint32_t;
using HMODEL = uint32_t;
using HACTIVITY = uint32_t;
