/*
 * Ties an entity to the physical object it drives, on top of the general attachment list. Attach
 * records the bound object in mSimable, a shortcut to that one link, while Detach and OnDetached
 * clear it. Position queries and moves go through that object.
 */
#include "Sim/common/SimEntity.hpp"

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"

namespace Sim {

Entity::Entity()
    : Object(4), IEntity(this), IAttachable(this), mSimable(nullptr), mAttachments(new Attachments(this)) {}

Entity::~Entity() {
    DetachPhysics();
    delete mAttachments;
    mAttachments = nullptr;
}

void *Entity::operator new(std::size_t size) noexcept {
    // The limits are tested before allocating: as this operator is noexcept, a null result makes
    // the new expression yield null without running the constructor.
    if (!GetGC().HasRoom() || IEntity::Count(ENTITY_ALL) >= kMaxEntities) {
        bPrintf("Sim: entity refused: the entity table holds %u\n", static_cast<unsigned>(kMaxEntities));
        return nullptr;
    }
    return Object::operator new(size);
}

void Entity::operator delete(void *p, std::size_t size) {
    Object::operator delete(p, size);
}

bool Entity::SetPosition(const UMath::Vector3 &position) const {
    if (!mSimable)
        return false;
    IRigidBody *body = mSimable->GetRigidBody();
    if (!body)
        return false;
    body->SetPosition(position);
    return true;
}

void Entity::AttachPhysics(ISimable *simable) {
    if (simable)
        Attach(simable);
    else
        DetachPhysics();
}

void Entity::DetachPhysics() {
    if (mSimable) {
        Detach(mSimable);
        mSimable = nullptr;
    }
}

const UMath::Vector3 &Entity::GetPosition() const {
    // With nothing bound, the caller gets a reference to the shared zero vector.
    return mSimable ? mSimable->GetPosition() : UMath::Vector3::kZero;
}

void Entity::Kill() {
    ReleaseGC();
}

bool Entity::Attach(UCOM::IUnknown *other) {
    // Two nulls count as the same object, so a null argument with nothing bound is also refused
    // here.
    if (IsSameObject(other, mSimable))
        return false;
    if (ISimable *simable = other ? other->QueryInterface<ISimable>() : nullptr) {
        // One bound object at a time.
        if (mSimable)
            Detach(mSimable);
        mSimable = simable;
    }
    return mAttachments ? mAttachments->Attach(other) : false;
}

bool Entity::Detach(UCOM::IUnknown *other) {
    if (IsSameObject(other, mSimable))
        mSimable = nullptr;
    return mAttachments ? mAttachments->Detach(other) : false;
}

bool Entity::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments ? mAttachments->IsAttached(other) : false;
}

void Entity::OnAttached(IAttachable *) {}

void Entity::OnDetached(IAttachable *other) {
    // When the attachment list is destroyed it calls its own Detach, not the entity's, so the
    // shortcut has to be cleared here as well.
    if (IsSameObject(other, mSimable))
        mSimable = nullptr;
}

} // namespace Sim
