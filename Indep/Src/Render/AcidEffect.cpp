#include "Render/AcidEffect.hpp"

#include "Nokra/FastMem.hpp"
#include "Render/EmitterSystem.hpp"

FASTMEM_CLASS_OPERATORS(AcidEffect)

AcidEffect::~AcidEffect() {
    if (mOnDelete)
        mOnDelete(mOnDeleteArgument, this);
    if (gEmitterSystem)
        gEmitterSystem->RemoveAcidEffect(this);
}
