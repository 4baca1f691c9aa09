#pragma once

namespace Host::Gs {

// Whether the 256-bit integer kernels may run: the processor has AVX2 and
// the environment does not ask for the 128-bit ones (TW_GS_NARROW set to
// anything but "0" or ""). Both kinds draw the same bytes; the narrow ones
// are the baseline every x86-64 processor runs. Read once.
bool WideKernels();

// WideKernels(), chosen once as the library loads (nothing draws before;
// until then it reads false, the 128-bit kernels): the drawing paths test
// it on every call, where a local static's guard would cost more than the
// choice itself.
extern const bool gWideKernels;

// Whether a TW_GS_NARROW value (nullptr when unset) asks for the 128-bit kernels.
bool NarrowAsked(const char *value);

} // namespace Host::Gs
