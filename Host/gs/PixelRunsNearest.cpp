// The fast path's nearest-texel runs over 32-bit and 24-bit depth buffers.
#include "Host/gs/PixelKernels.hpp"

namespace Host::Gs::PixelKernels {

FastRunFn NearestRun(Storage depth, bool gouraud, BlendKind blend) {
    if (depth == WORD)
        return gouraud ? FastRunFor<WORD, false, true>(blend) : FastRunFor<WORD, false, false>(blend);
    return gouraud ? FastRunFor<WORD24, false, true>(blend) : FastRunFor<WORD24, false, false>(blend);
}

} // namespace Host::Gs::PixelKernels
