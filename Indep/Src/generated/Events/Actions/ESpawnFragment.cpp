/*
 * Breaks a part off a model: it spawns a child model, places it in the world through the parent's
 * transform and, unless fNoPhysics is set, makes it a Smackable prop. The parent's part or whole
 * model can then be hidden, and the prop can take on velocity and a joint to the parent.
 */
#include "generated/Events/ESpawnFragment.hpp"

#include "generated/Events/Actions/WorldFrame.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Explosion.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/WorldConn.hpp"

using namespace EventActions;

void ESpawnFragment::OnProcess() {
    IModel *parent = FindModel(fhModel);
    if (!parent)
        return;
    UCrc32 part(fHeirarchyName);
    if (!fAllowHiddenSpawn && !parent->IsPartVisible(part))
        return;
    if (!fAllowDupes && parent->GetChildModel(part))
        return;
    IModel *child = parent->SpawnModel(part, UCrc32(fCName), UCrc32(fAttributeName));
    if (!child)
        return;
    const CollisionGeometry::Bounds *bounds = child->GetCollisionGeometry();
    // Without bounds the part cannot be placed, so the child just spawned has to be released
    // before leaving.
    if (!bounds) {
        child->ReleaseModel();
        return;
    }
    UMath::Matrix4 m, w;
    parent->GetTransform(m);
    // Local frame first, parent transform second; the result is the part's world matrix.
    UMath::Mult(QuaternionFrame(bounds->GetOrientation(), bounds->GetPosition()), m, w);

    ISimable *prop = nullptr;
    // Here only the world service gets the matrix, and prop stays null, which ends the method
    // after the hiding steps.
    if (fNoPhysics) {
        WorldConn::Pkt_Body_Send packet(w, child->GetWorldID());
        Sim::SendService(UCrc32(EventSys::Hash32("WORLD")), &packet);
    } else {
        SmackableParams params(w, false, child, fSimplePhysics != 0, false);
        prop = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("Smackable")),
                                                                           params);
        // Checked before anything is hidden, so a failed spawn leaves the parent as it was.
        if (!prop) {
            child->ReleaseModel();
            return;
        }
    }
    if (fHidePart)
        parent->HidePart(part);
    if (fHideParent)
        parent->HideModel();
    if (!prop)
        return;

    ISimable *parentSimable = parent->GetSimable();
    if (fDisableParentCollisionNode && parentSimable)
        if (ICollisionBody *body = parentSimable->QueryInterface<ICollisionBody>())
            body->EnableCollisionGeometries(UCrc32(fCName), false);
    // The factor scales both velocities: 0.5 turns 20 into 10. At 0 or below the prop's velocity
    // is not touched.
    if (fInheritVelocity > 0.0f) {
        if (IRigidBody *body = prop->GetRigidBody()) {
            float k = fInheritVelocity;
            body->SetLinearVelocity(UMath::Vector3(fVelocity.x * k, fVelocity.y * k, fVelocity.z * k));
            body->SetAngularVelocity(
                UMath::Vector3(fAngularVelocity.x * k, fAngularVelocity.y * k, fAngularVelocity.z * k));
        }
    }
    // A player parent never gets a joint. The same joint name is used on both bodies.
    if (parentSimable && !parentSimable->IsPlayer() && fJointName.Value != 0) {
        CollisionGeometry::IBoundable *propBounds = prop->QueryInterface<CollisionGeometry::IBoundable>();
        CollisionGeometry::IBoundable *parentBounds =
            parentSimable->QueryInterface<CollisionGeometry::IBoundable>();
        if (!propBounds || !parentBounds)
            return;
        CollisionGeometry::CreateJoint(parentBounds, UCrc32(fJointName), propBounds, UCrc32(fJointName),
                                       nullptr, nullptr, 2);
    }
}
