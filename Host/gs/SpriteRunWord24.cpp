// The sprite run's pixel loops for 24-bit frames.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn Word24Rows(bool linear, int tf, bool simple, BlendKind blend, bool paired) {
    return linear ? RowsFor<WORD24, true>(tf, simple, blend, paired)
                  : RowsFor<WORD24, false>(tf, simple, blend, paired);
}

} // namespace Host::Gs::SpriteKernels
