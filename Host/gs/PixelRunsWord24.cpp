// The fast path's bilinear runs over 24-bit depth buffers.
#include "Host/gs/PixelKernels.hpp"

namespace Host::Gs::PixelKernels {

FastRunFn Word24LinearRun(bool gouraud, BlendKind blend) {
    return gouraud ? FastRunFor<WORD24, true, true>(blend) : FastRunFor<WORD24, true, false>(blend);
}

} // namespace Host::Gs::PixelKernels
