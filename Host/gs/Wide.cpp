#include "Host/gs/Wide.hpp"

#include <cstdlib>
#include <cstring>

namespace Host::Gs {

bool NarrowAsked(const char *value) {
    return value && *value && std::strcmp(value, "0") != 0;
}

bool WideKernels() {
    static const bool wide = [] {
        __builtin_cpu_init(); // may run before the library's own constructors
        return __builtin_cpu_supports("avx2") && !NarrowAsked(std::getenv("TW_GS_NARROW"));
    }();
    return wide;
}

const bool gWideKernels = WideKernels();

} // namespace Host::Gs
