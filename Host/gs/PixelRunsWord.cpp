// The fast path's bilinear runs over 32-bit depth buffers.
#include "Host/gs/PixelKernels.hpp"

namespace Host::Gs::PixelKernels {

FastRunFn WordLinearRun(bool gouraud, BlendKind blend) {
    return gouraud ? FastRunFor<WORD, true, true>(blend) : FastRunFor<WORD, true, false>(blend);
}

} // namespace Host::Gs::PixelKernels
