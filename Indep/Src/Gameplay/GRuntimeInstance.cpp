#include "Gameplay/GRuntimeInstance.hpp"

#include "Gameplay/Core/GManagerBase.hpp"

GCollectionKey::operator GRuntimeInstance *() const {
    if (mCollectionKey == 0 || !GManagerBase::mObj)
        return nullptr;
    return GManagerBase::mObj->FindInstance(mCollectionKey);
}
