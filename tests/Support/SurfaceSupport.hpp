#pragma once
// The driving surfaces hold references into the attribute database: a test
// sets them up after loading its vault and lets go of them before unloading it.

#include "Sim/common/SimSurface.hpp"

inline void ForgetSurfaces() {
    SimSurface::kNull.Change(static_cast<const Attrib::Collection *>(nullptr));
    SimSurface::mNullSpec = nullptr;
    SimSurface::mUnknown = nullptr;
}
