// The sprite run's pixel loops for 16-bit frames.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn HalfRows(bool linear, int tf, bool simple, BlendKind blend, bool paired) {
    return linear ? RowsFor<HALF, true>(tf, simple, blend, paired)
                  : RowsFor<HALF, false>(tf, simple, blend, paired);
}

} // namespace Host::Gs::SpriteKernels
