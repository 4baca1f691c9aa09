#pragma once
// Models: the presentable parts of the simulated world (a car and its
// separable parts, props, scenery pieces, cinematic objects). A model is a
// node of a tree of models named by part-name keys; it may carry collision
// bounds, follows a physical object while one is attached, is drawn through
// a render service it opens and closes itself, may host an event sequencer
// and plays named looping effects. Releasing a model releases its subtree;
// the collector deletes them at the next tick, and a released model serves
// no more packets.

#include <cstddef>

#include "Interfaces/SimModels/IModel.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimObject.hpp"
#include "UTL/UTLGarbageNode.hpp"
#include "UTL/UTLVector.hpp"
#include "eventsys/EventSequencer.hpp"

namespace Sim {

class Model : public Object,
              public IAttachable,
              public IModel,
              public EventSequencer::IContext,
              public UTL::GarbageNode<Model, 416> {
public:
    static constexpr std::size_t kMaxModels = 416;
    // A model's world identifier is its handle with this bit.
    static constexpr WUID kWorldIDBit = 0x4000000u;

    // A named looping effect of the model.
    class Effect : public Sim::Effect {
    public:
        Effect(unsigned int owner, const Attrib::Collection *participant, UCrc32 id)
            : Sim::Effect(owner, participant), Identifire(id) {}
        UCrc32 Identifire;
    };

    typedef UTL::Vector<IModel *> Children;

    // count: the interfaces the derived class adds.
    Model(IModel *parent, const CollisionGeometry::Bounds *geometry, UCrc32 name, unsigned int count);
    ~Model() override;

    // Refuses (null) when the model tables are full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The render service: false for another service or once released.
    bool OnService(HSIMSERVICE service, Packet *packet) override;

    // IModel
    UCrc32 GetPartName() const override { return mNodeName; }
    WUID GetWorldID() const override;
    void SetCausality(HCAUSE cause, float time) override;
    HCAUSE GetCausality() const override { return mCausality; }
    float GetCausalityTime() const override { return mCauseTime; }
    EventSequencer::IEngine *GetEventSequencer() const override { return mSequencer; }
    ISimable *GetSimable() const override { return mSimable; }
    bool IsHidden() const override { return mService == nullptr; }
    void HideModel() override;
    void ShowModel() override {}
    bool InView() const override { return mInView; }
    float DistanceToView() const override { return mDistanceToView; }
    void GetLinearVelocity(UMath::Vector3 &v) const override;
    void GetAngularVelocity(UMath::Vector3 &v) const override;
    const CollisionGeometry::Bounds *GetCollisionGeometry() const override { return mGeometry; }
    void EnumerateChildren(IModel::Enumerator *enumerator) const override;
    IModel *GetChildModel(UCrc32 name) const override;
    IModel *GetRootModel() const override;
    bool IsRootModel() const override { return mIsRoot; }
    IModel *GetParentModel() const override { return mParent; }
    IModel *SpawnModel(UCrc32, UCrc32, UCrc32) override { return nullptr; }
    void ReleaseModel() override;
    void ReleaseChildModels() override;
    void HidePart(const UCrc32 &) override {}
    void ShowPart(const UCrc32 &) override {}
    bool IsPartVisible(const UCrc32 &) const override { return false; }
    void PlayEffect(UCrc32 id, const Attrib::Collection *group, const UMath::Vector3 &position,
                    const UMath::Vector3 &magnitude, bool tracking) override;
    void StopEffect(UCrc32 id) override;
    void StopEffects() override;

    // IAttachable
    bool Attach(UCOM::IUnknown *other) override;
    bool Detach(UCOM::IUnknown *other) override;
    bool IsAttached(const UCOM::IUnknown *other) const override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;
    const Attachments *GetAttachments() const override { return mAttachments; }

    // EventSequencer::IContext
    UCOM::IUnknown *GetContextOwner() override { return static_cast<IModel *>(this); }
    bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) override;
    bool GetContextDebugName(char *, unsigned int) override { return false; }

    // Opens the render service unless one is open; OnBeginDraw follows
    // either way, also when no connection class took the packet.
    void BeginDraw(UCrc32 server, Packet *openPacket);
    void EndDraw();
    // Lets go of the physical object, both sides told.
    void EndSimulation();
    void StartSequencer(UCrc32 key);
    void ReleaseSequencer();

    const Children &GetChildren() const { return mChildren; }
    std::size_t NumEffects() const { return static_cast<std::size_t>(mEffects.CountElements()); }

protected:
    virtual void OnBeginSimulation() {}
    virtual void OnEndSimulation() {}
    virtual void OnBeginDraw() {}
    // Fills the render service's packet.
    virtual bool OnDraw(Packet *packet) = 0;
    virtual void OnEndDraw() {}

    void SetViewState(bool inView, float distance) {
        mInView = inView;
        mDistanceToView = distance;
    }

private:
    Effect *FindEffect(UCrc32 id);

    IModel *mParent;
    IModel *mRoot;
    UCrc32 mNodeName;
    const CollisionGeometry::Bounds *mGeometry;
    ISimable *mSimable;
    Attachments *mAttachments;
    float mDistanceToView;
    bool mInView;
    bool mIsRoot;
    EventSequencer::IEngine *mSequencer;
    Children mChildren;
    HSIMSERVICE mService;
    HCAUSE mCausality;
    float mCauseTime;
    bTList<Effect> mEffects;
};

} // namespace Sim
