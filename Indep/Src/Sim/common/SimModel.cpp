/*
 * Joins a model to its parent, its children, the physics object it follows and the service that
 * draws it. Links are made and broken through the attachment list, whose OnAttached and OnDetached
 * callbacks keep mSimable and mChildren. BeginDraw opens the service, OnService answers it through
 * OnDraw and EndDraw closes it. ReleaseModel winds all this down before handing the model to its
 * collector, and the destructor drops what is left.
 */
#include "Sim/common/SimModel.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Sim/common/Sim.hpp"

namespace Sim {

Model::Model(IModel *parent, const CollisionGeometry::Bounds *geometry, UCrc32 name, unsigned int count)
    : Object(count + 4), IAttachable(this), IModel(this), mParent(parent), mRoot(nullptr), mNodeName(name),
      mGeometry(geometry), mSimable(nullptr), mAttachments(nullptr), mDistanceToView(0.0f), mInView(false),
      mIsRoot(parent == nullptr), mSequencer(nullptr), mService(nullptr), mCausality(HCAUSE{}),
      mCauseTime(0.0f) {
    if (!parent)
        return;
    // The cause is copied once; a later SetCausality on the parent does not reach this model.
    mCausality = parent->GetCausality();
    mCauseTime = parent->GetCausalityTime();
    // The parent, told of the link, takes this model among its children.
    Attach(parent);
    // The last ancestor visited stays: for a model under B, itself under A, mRoot becomes B and
    // then A. A model without a parent keeps null, and GetRootModel answers with the model itself.
    for (IModel *m = parent; m; m = m->GetParentModel())
        mRoot = m;
}

Model::~Model() {
    // Detaches parent, children and simable, each side told.
    delete mAttachments;
    mAttachments = nullptr;
    if (mService) {
        CloseService(mService);
        mService = nullptr;
    }
    ReleaseSequencer();
    // Virtual calls in a destructor do not reach a derived class; the qualified name makes that
    // plain.
    Model::StopEffects();
}

void *Model::operator new(std::size_t size) noexcept {
    if (!GetGC().HasRoom() || IModel::InstanceCount() >= kMaxModels ||
        UTL::Listable<IModel, kMaxModels>::Count() >= kMaxModels) {
        bPrintf("Sim: model refused: the model table holds %u\n", static_cast<unsigned>(kMaxModels));
        return nullptr;
    }
    return Object::operator new(size);
}

void Model::operator delete(void *p, std::size_t size) {
    Object::operator delete(p, size);
}

bool Model::OnService(HSIMSERVICE service, Packet *packet) {
    // A model that is not being drawn has a null mService, which a null service would otherwise
    // match.
    if (!service || service != mService || IsDirty())
        return false;
    return OnDraw(packet);
}

WUID Model::GetWorldID() const {
    // The kind bit keeps models apart from physics objects with the same number: handle 5 with bit
    // 0x4000000 gives 0x4000005.
    return static_cast<WUID>(GetInstanceHandle()) | kWorldIDBit;
}

void Model::SetCausality(HCAUSE cause, float time) {
    mCausality = cause;
    mCauseTime = time;
}

// Unlike ReleaseModel, this leaves the children, the effects and the model itself in place.
void Model::HideModel() {
    EndDraw();
    EndSimulation();
}

void Model::GetLinearVelocity(UMath::Vector3 &v) const {
    if (mSimable)
        mSimable->GetLinearVelocity(v);
    else
        v = UMath::Vector3(0.0f, 0.0f, 0.0f);
}

void Model::GetAngularVelocity(UMath::Vector3 &v) const {
    if (mSimable)
        mSimable->GetAngularVelocity(v);
    else
        v = UMath::Vector3(0.0f, 0.0f, 0.0f);
}

void Model::EnumerateChildren(IModel::Enumerator *enumerator) const {
    if (!enumerator)
        return;
    // The walk goes over the live array, so OnModel must not add or remove children. Returning
    // false ends it early.
    for (IModel *child : mChildren)
        if (!enumerator->OnModel(child))
            return;
}

IModel *Model::GetChildModel(UCrc32 name) const {
    if (name == UCrc32::kNull)
        return nullptr;
    for (IModel *child : mChildren)
        if (child->GetPartName() == name)
            return child;
    return nullptr;
}

IModel *Model::GetRootModel() const {
    return mRoot ? mRoot : const_cast<Model *>(this);
}

void Model::ReleaseModel() {
    ReleaseChildModels();
    EndDraw();
    EndSimulation();
    ReleaseGC();
}

void Model::ReleaseChildModels() {
    // Released children leave the array as they go: walk a copy.
    Children copy;
    if (!copy.reserve(mChildren.size()))
        return;
    for (IModel *child : mChildren)
        copy.push_back(child);
    for (IModel *child : copy)
        child->ReleaseModel();
    // A child that detaches later finds no entry here, and OnDetached then leaves the array alone.
    mChildren.clear();
}

// The list's head is no effect: only the nodes past it are cast.
Model::Effect *Model::FindEffect(UCrc32 id) {
    for (bNode *n = mEffects.HeadNode.Next; n != &mEffects.HeadNode; n = n->Next)
        if (static_cast<Effect *>(n)->Identifire == id)
            return static_cast<Effect *>(n);
    return nullptr;
}

void Model::PlayEffect(UCrc32 id, const Attrib::Collection *group, const UMath::Vector3 &position,
                       const UMath::Vector3 &magnitude, bool tracking) {
    if (id == UCrc32::kNull)
        return;
    Effect *effect = FindEffect(id);
    if (!effect) {
        effect = new Effect(GetWorldID(), GetAttributes(), id);
        if (!effect)
            return;
        mEffects.AddTail(effect);
    }
    // Playing a known id updates its entry. A null group stops the effect but keeps the entry in
    // the list until StopEffect or StopEffects deletes it.
    effect->Set(group, position, magnitude, nullptr, tracking, 0);
}

void Model::StopEffect(UCrc32 id) {
    if (Effect *e = FindEffect(id)) {
        e->Unlink();
        delete e;
    }
}

void Model::StopEffects() {
    // The first entry is taken afresh each time, because the node just visited has been deleted.
    while (!mEffects.IsEmpty()) {
        Effect *e = static_cast<Effect *>(mEffects.HeadNode.Next);
        e->Unlink();
        delete e;
    }
}

bool Model::Attach(UCOM::IUnknown *other) {
    // The list is made at the first link, so models that are not linked go without one. If it
    // cannot be allocated, Attach returns false.
    if (!mAttachments)
        mAttachments = new Attachments(this);
    return mAttachments ? mAttachments->Attach(other) : false;
}

bool Model::Detach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Detach(other) : false;
}

bool Model::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments ? mAttachments->IsAttached(other) : false;
}

void Model::OnAttached(IAttachable *other) {
    // A car's model lives on the car: the parent link is no body to follow.
    // Taking it would leave a piece that breaks off drawn on the car and
    // deaf to the prop that takes it.
    const bool parent = mParent && IsSameObject(other, mParent);
    // The first physics object wins: a second one is linked but not followed while mSimable is
    // set.
    if (!mSimable && !parent)
        if (ISimable *simable = other->QueryInterface<ISimable>()) {
            mSimable = simable;
            OnBeginSimulation();
        }
    IModel *model = other->QueryInterface<IModel>();
    // Of the linked models, those that name this one as their parent become children; this model's
    // own parent does not.
    if (model && model->GetParentModel() == static_cast<IModel *>(this)) {
        if (mGeometry && mChildren.capacity() < mGeometry->fNumChildren)
            mChildren.reserve(mGeometry->fNumChildren);
        mChildren.push_back(model);
    }
}

void Model::OnDetached(IAttachable *other) {
    if (mSimable && IsSameObject(other, mSimable)) {
        // The hook runs while mSimable is still set, so it can still reach the object being left.
        OnEndSimulation();
        mSimable = nullptr;
    }
    if (mParent && IsSameObject(other, mParent)) {
        // A model whose parent goes away releases itself.
        ReleaseModel();
        mParent = nullptr;
    }
    for (IModel **c = mChildren.begin(); c != mChildren.end(); ++c)
        if (IsSameObject(*c, other)) {
            mChildren.erase(c);
            // Erasing changes the array under c, so the walk must not go on.
            break;
        }
}

bool Model::GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *data) {
    if (!data)
        return false;
    UMath::Matrix4 m;
    GetTransform(m);
    UMath::Vector3 v, w;
    GetLinearVelocity(v);
    GetAngularVelocity(w);
    data->fWorldID = GetWorldID();
    data->fhModel = GetInstanceHandle();
    data->fPosition = m.v3;
    data->fVector = m.v2;
    data->fVelocity = UMath::Vector4(v.x, v.y, v.z, 0.0f);
    data->fAngularVelocity = UMath::Vector4(w.x, w.y, w.z, 0.0f);
    // Without a physics object, fhSimable keeps the value the caller put there.
    if (mSimable)
        data->fhSimable = mSimable->GetInstanceHandle();
    return true;
}

void Model::BeginDraw(UCrc32 server, Packet *openPacket) {
    // A model that is already drawn keeps its service; changing the server takes an EndDraw first.
    if (mService)
        return;
    mService = OpenService(server, openPacket);
    OnBeginDraw();
}

void Model::EndDraw() {
    if (!mService)
        return;
    CloseService(mService);
    mService = nullptr;
    // The view values are reset after the hook, which still sees those of the last draw, though
    // the service is already closed.
    OnEndDraw();
    mDistanceToView = 0.0f;
    mInView = false;
}

void Model::EndSimulation() {
    if (!mSimable)
        return;
    // Detach comes back through OnDetached, which compares against mSimable; clearing it
    // beforehand would skip OnEndSimulation. The assignment below also covers a refused detach.
    Detach(mSimable);
    mSimable = nullptr;
}

void Model::StartSequencer(UCrc32 key) {
    // One sequencer at a time: a second key is ignored until ReleaseSequencer has run.
    if (mSequencer || key == UCrc32::kNull)
        return;
    mSequencer = EventSequencer::Create(this, EventSys::Hash32(key.GetValue()), Sim::GetTime(), 1.0f);
}

void Model::ReleaseSequencer() {
    if (!mSequencer)
        return;
    mSequencer->Release();
    mSequencer = nullptr;
}

} // namespace Sim
