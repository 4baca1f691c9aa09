// The sprite run's nearest-texel pixel loops for 32-bit frames of plain texels,
// and the choice among the texture functions' files.
#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs::SpriteKernels {

RowsFn WordNearestRows(int tf, bool simple, BlendKind blend, bool paired) {
    if (tf == TF_MODULATE)
        return WordNearestModulateRows(simple, blend, paired);
    if (tf != TF_PLAIN)
        return WordNearestAnyRows(simple, blend, paired);
    return simple ? RowsFor<WORD, false, TF_PLAIN, true>(blend, paired)
                  : RowsFor<WORD, false, TF_PLAIN, false>(blend, paired);
}

} // namespace Host::Gs::SpriteKernels
