// The sprite run's nearest-texel pixel loops for 32-bit frames.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordNearestRows(int tf, bool simple, BlendKind blend, bool paired) {
    return RowsFor<WORD, false>(tf, simple, blend, paired);
}

} // namespace Host::Gs::SpriteKernels
