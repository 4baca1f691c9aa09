// The sprite run's bilinear pixel loops for 32-bit frames of the other texture functions.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordLinearAnyRows(bool simple, BlendKind blend, bool paired) {
    return simple ? RowsFor<WORD, true, TF_ANY, true>(blend, paired)
                  : RowsFor<WORD, true, TF_ANY, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
