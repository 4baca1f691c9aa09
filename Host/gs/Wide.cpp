#include "Host/gs/Wide.hpp"

#include <cstdlib>

namespace Host::Gs {

bool WideKernels() {
    static const bool wide = [] {
        __builtin_cpu_init(); // may run before the library's own constructors
        return __builtin_cpu_supports("avx2") && std::getenv("TW_GS_NARROW") == nullptr;
    }();
    return wide;
}

} // namespace Host::Gs
