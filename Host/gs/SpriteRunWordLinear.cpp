// The sprite run's bilinear pixel loops for 32-bit frames.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordLinearRows(int tf, bool simple, BlendKind blend, bool paired) {
    return RowsFor<WORD, true>(tf, simple, blend, paired);
}

} // namespace Host::Gs::SpriteKernels
