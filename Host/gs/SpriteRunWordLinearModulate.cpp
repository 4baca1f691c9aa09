// The sprite run's bilinear pixel loops for 32-bit frames of modulated texels.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordLinearModulateRows(bool simple, BlendKind blend, bool paired) {
    return simple ? RowsFor<WORD, true, TF_MODULATE, true>(blend, paired)
                  : RowsFor<WORD, true, TF_MODULATE, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
