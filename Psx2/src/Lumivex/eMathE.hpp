#pragma once
// Vector helpers of the renderer.

#include "Nokra/bMatrix.hpp"

// The point v transformed by m.
inline void eMulVector(bVector3 *out, const bMatrix4 *m, const bVector3 *v) {
    bMulMatrix(out, m, v);
}
