// The fast path's runs over 16-bit depth buffers.
#include "Host/gs/PixelKernels.hpp"

namespace Host::Gs::PixelKernels {

FastRunFn HalfRun(bool linear, bool gouraud, BlendKind blend) {
    return FastRunFor<HALF>(linear, gouraud, blend);
}

} // namespace Host::Gs::PixelKernels
