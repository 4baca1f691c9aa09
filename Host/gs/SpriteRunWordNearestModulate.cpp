// The sprite run's nearest-texel pixel loops for 32-bit frames of modulated texels.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordNearestModulateRows(bool simple, BlendKind blend, bool paired) {
    return simple ? RowsFor<WORD, false, TF_MODULATE, true>(blend, paired)
                  : RowsFor<WORD, false, TF_MODULATE, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
