#pragma once
// Entities: the players, each bound to the physical object it drives. Made
// by name, killed rather than deleted, linked through attachments; the bound
// object is the one attachment that exposes ISimable.

#include <cstddef>

#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimObject.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLGarbageNode.hpp"
#include "UTL/UTLListable.hpp"

class ISimable;

namespace Sim {

enum eEntityList {
    ENTITY_ALL = 0,
    ENTITY_PLAYERS = 1,
    ENTITY_AI = 2,
    ENTITY_COPS = 3,
    ENTITY_MAX = 4,
};

class IEntity : public UCOM::IUnknown,
                public UCOM::Factory<Param, IEntity, UCrc32>,
                public UTL::ListableSet<IEntity, 4, eEntityList, ENTITY_MAX> {
public:
    UCOM_DECLARE_INTERFACE(IEntity)

    explicit IEntity(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IEntity() override {}

    virtual void AttachPhysics(ISimable *simable) = 0;
    virtual void DetachPhysics() = 0;
    virtual ISimable *GetSimable() const = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual void SetPosition(const UMath::Vector3 &position) = 0;
    // Hands the entity to its collector: it is deleted at the next tick.
    virtual void Kill() = 0;
    virtual bool Attach(UCOM::IUnknown *other) = 0;
    virtual bool Detach(UCOM::IUnknown *other) = 0;
    virtual const Attachments *GetAttachments() const = 0;
};

class Entity : public Object, public UTL::GarbageNode<Entity, 4>, public IEntity, public IAttachable {
public:
    static constexpr std::size_t kMaxEntities = 4;

    Entity();
    ~Entity() override;

    // Refuses (null) when the entity tables are full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Moves the bound object's rigid body; false without one.
    virtual bool SetPosition(const UMath::Vector3 &position) const;
    using IEntity::SetPosition;

    void AttachPhysics(ISimable *simable) override;
    void DetachPhysics() override;
    ISimable *GetSimable() const override { return mSimable; }
    const UMath::Vector3 &GetPosition() const override;
    void Kill() override;
    bool Attach(UCOM::IUnknown *other) override;
    bool Detach(UCOM::IUnknown *other) override;
    bool IsAttached(const UCOM::IUnknown *other) const override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;
    const Attachments *GetAttachments() const override { return mAttachments; }

private:
    ISimable *mSimable;
    Attachments *mAttachments;
};

} // namespace Sim
