// The sprite run's nearest-texel pixel loops for 32-bit frames of the other texture functions.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordNearestAnyRows(bool simple, BlendKind blend, bool paired) {
    return simple ? RowsFor<WORD, false, TF_ANY, true>(blend, paired)
                  : RowsFor<WORD, false, TF_ANY, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
