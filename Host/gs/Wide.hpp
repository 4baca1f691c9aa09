#pragma once

namespace Host::Gs {

// Whether the 256-bit integer kernels may run: the processor has AVX2 and
// the environment does not ask for the 128-bit ones (TW_GS_NARROW set).
// Both kinds draw the same bytes; the narrow ones are the baseline every
// x86-64 processor runs. Read once.
bool WideKernels();

} // namespace Host::Gs
