#include "Animation/BasicCharacterAnimEntity.hpp"

#include "World/WorldModel.hpp"
#include "generated/Events/EProcessAreaStimulus.hpp"

namespace {
const bMatrix4 kIdentity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};
}

CBasicCharacterAnimEntity::CBasicCharacterAnimEntity(WorldModel *model, bool passenger)
    : mWorldModel(model), mIsPassenger(passenger), mLocalMatrix(kIdentity), mDriverMatrix(kIdentity) {}

void CBasicCharacterAnimEntity::SetCarMatrix(bMatrix4 *matrix) {
    if (!matrix)
        return;
    mDriverMatrix = *matrix;
    if (!mWorldModel)
        return;
    bMatrix4 placed;
    bMulMatrix(&placed, &mDriverMatrix, &mLocalMatrix);
    const bool enabled = mWorldModel->IsEnabled();
    mWorldModel->SetMatrix(&placed);
    mWorldModel->SetEnabledFlag(enabled);
}

void CBasicCharacterAnimEntity::StartLightTree() {
    EProcessAreaStimulus::Create(EventSys::Hash32("StartLight"), EventSys::Hash32("StartBoth"),
                                 EventSys::Hash32("QUEUE_ALLOW"), 10000.0f, UMath::Vector4(0, 0, 0, 0));
}
