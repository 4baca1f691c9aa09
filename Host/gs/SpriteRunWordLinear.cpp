// The sprite run's bilinear pixel loops for 32-bit frames of plain texels,
// and the choice among the texture functions' files.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordLinearRows(int tf, bool simple, BlendKind blend, bool paired) {
    if (tf == TF_MODULATE)
        return WordLinearModulateRows(simple, blend, paired);
    if (tf != TF_PLAIN)
        return WordLinearAnyRows(simple, blend, paired);
    return simple ? RowsFor<WORD, true, TF_PLAIN, true>(blend, paired)
                  : RowsFor<WORD, true, TF_PLAIN, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
