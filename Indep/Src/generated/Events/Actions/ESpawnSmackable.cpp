/*
 * Turns a model into a Smackable prop at the event's orientation and position, carrying over the
 * model's velocities. Construction filters the target handle, and processing enables the trigger
 * again when the model is unsuitable or the prop cannot be created.
 */
#include "generated/Events/ESpawnSmackable.hpp"

#include "generated/Events/Actions/WorldFrame.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Explosion.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/common/WTrigger.hpp"

using namespace EventActions;

void ESpawnSmackable::OnConstruct() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable)
        return;
    // An object never turns itself into a prop.
    IModel *model = FindModel(fModel);
    // Clearing the handle is how construction tells OnProcess to leave the model alone.
    if (!model || model->GetWorldID() == simable->GetWorldID())
        fModel = HMODEL{};
}

void ESpawnSmackable::OnProcess() {
    UMath::Matrix4 w = QuaternionFrame(fOrientation, fPosition);
    IModel *model = FindModel(fModel);
    if (!model)
        return;
    // A model that already has a simable must not get a second one.
    if (model->IsHidden() || model->GetSimable()) {
        // Let the trigger fire again.
        if (fTrigger)
            fTrigger->Enable();
        return;
    }
    ISceneryModel *scenery = model->QueryInterface<ISceneryModel>();
    // True only for scenery with a wake count of 0; a model without ISceneryModel gives false.
    bool virgin = scenery && scenery->GetWakeCount() == 0;
    SmackableParams params(w, virgin, model, false, false);
    ISimable *prop = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
        UCrc32(stringhash32("Smackable")), params);
    if (!prop) {
        if (fTrigger)
            fTrigger->Enable();
        return;
    }
    if (IRigidBody *body = prop->GetRigidBody()) {
        // One vector serves both velocities, so each read must be written to the body before the
        // next.
        UMath::Vector3 v;
        model->GetLinearVelocity(v);
        body->SetLinearVelocity(v);
        model->GetAngularVelocity(v);
        body->SetAngularVelocity(v);
    }
}
