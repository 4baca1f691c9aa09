#include "Gameplay/Core/GManagerBase.hpp"

GManagerBase *GManagerBase::mObj = nullptr;

GManagerBase::GManagerBase() {
    mObj = this;
}

GManagerBase::~GManagerBase() {
    if (mObj == this)
        mObj = nullptr;
}

GRuntimeInstance *GManagerBase::FindInstance(uint32_t) const {
    return nullptr;
}
