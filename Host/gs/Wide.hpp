#pragma once

namespace Host::Gs {

// Whether the 256-bit integer kernels may run: the processor has AVX2 and
// the environment does not ask for the 128-bit ones (TW_GS_NARROW set to
// anything but "0" or ""). Both kinds draw the same bytes; the narrow ones
// are the baseline every x86-64 processor runs. Read once.
bool WideKernels();

// Whether a TW_GS_NARROW value (nullptr when unset) asks for the 128-bit kernels.
bool NarrowAsked(const char *value);

} // namespace Host::Gs
