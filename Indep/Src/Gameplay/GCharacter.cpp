#include "Gameplay/GCharacter.hpp"

#include "Interfaces/Simables/IVehicle.hpp"

GCharacter::GCharacter(uint32_t collectionKey)
    : GRuntimeInstance(collectionKey, kType), UCOM::Object(1), IAttachable(this), mSpawnPos(0.0f, 0.0f, 0.0f),
      mState(kCharState_Unspawned), mFlags(0), mCreateAttemptsMade(0), mSpawnDir(0.0f, 0.0f, 0.0f),
      mSpawnSpeed(0.0f), mTargetPos(0.0f, 0.0f, 0.0f), mVehicle(nullptr), mTargetDir(0.0f, 0.0f, 0.0f),
      mAttachments(new Sim::Attachments(this)) {}

GCharacter::~GCharacter() {
    delete mAttachments;
    mAttachments = nullptr;
}

bool GCharacter::Attach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Attach(other) : false;
}

bool GCharacter::Detach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Detach(other) : false;
}

bool GCharacter::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments ? mAttachments->IsAttached(other) : false;
}

void GCharacter::OnAttached(IAttachable *other) {
    if (IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr)
        mVehicle = vehicle;
}

void GCharacter::OnDetached(IAttachable *other) {
    IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr;
    if (vehicle && vehicle == mVehicle)
        mVehicle = nullptr;
}
