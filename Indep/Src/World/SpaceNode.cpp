/*
 * Maintains a tree of transforms whose nodes are reference counted and freed late. Each child
 * holds a reference on its parent, and CreateSpaceNode adds one for the caller. When the count
 * runs out the node leaves its parent and waits in the trash list until ServiceSpaceNodes deletes
 * it. Matrix and parent changes mark a node and its descendants dirty, and Update rebuilds world
 * values from the parent's.
 */
#include "World/SpaceNode.hpp"

#include "Nokra/bSlotPool.hpp"

namespace {

SlotPool *SpaceNodeSlotPool = nullptr;
bTList<SpaceNode> SpaceNodeTrashList;

// 256 bytes on the console; the host's pointers make the node larger.
constexpr int kSlotSize = sizeof(SpaceNode) > 256 ? static_cast<int>((sizeof(SpaceNode) + 15) & ~15u) : 256;

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// The same links serve the child list and the trash list, so a node must leave one before joining
// the other. Linking it to itself makes a second call harmless.
void Unlink(SpaceNode *node) {
    if (node->Next != node) {
        node->Remove();
        node->Next = node->Prev = node;
    }
}

} // namespace

void InitSpaceNodes() {
    if (!SpaceNodeSlotPool) {
        // Slots are rounded up to 16 bytes once a node exceeds 256: 264 bytes would take 272.
        SpaceNodeSlotPool = bNewSlotPool(kSlotSize, 90, "SpaceNodeSlotPool", 0);
        if (SpaceNodeSlotPool)
            SpaceNodeSlotPool->SetFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
    }
}

// Creates the pool on first use. If that fails, new yields null without constructing, which
// CreateSpaceNode checks for.
void *SpaceNode::operator new(std::size_t) noexcept {
    InitSpaceNodes();
    return SpaceNodeSlotPool ? bOMalloc(SpaceNodeSlotPool) : nullptr;
}

void SpaceNode::operator delete(void *p, std::size_t) {
    if (p && SpaceNodeSlotPool)
        bFree(SpaceNodeSlotPool, p);
}

SpaceNode::SpaceNode(SpaceNode *parent) : WorldMatrix(kIdentity), LocalMatrix(kIdentity) {
    Next = Prev = this;
    if (parent)
        parent->AddChild(this);
}

SpaceNode::~SpaceNode() {
    RemoveAllChildren();
    if (Parent)
        Parent->RemoveChild(this);
}

void SpaceNode::AddChild(SpaceNode *child) {
    if (!child || child == this)
        return;
    if (child->Parent)
        child->Parent->RemoveChild(child);
    child->Parent = this;
    ChildrenList.AddTail(child);
    // Pairs with the Unlock in RemoveChild, so a parent outlives the caller's own release while it
    // has children.
    Lock();
    child->SetDirty();
}

void SpaceNode::RemoveChild(SpaceNode *child) {
    if (!child || child->Parent != this)
        return;
    child->Parent = nullptr;
    Unlink(child);
    child->SetDirty();
    // Comes last because it may drop the final reference and move this node to the trash list.
    Unlock();
}

void SpaceNode::RemoveAllChildren() {
    while (!ChildrenList.IsEmpty())
        RemoveChild(ChildrenList.GetHead());
}

void SpaceNode::SetParent(SpaceNode *parent) {
    if (parent == Parent)
        return;
    if (Parent)
        Parent->RemoveChild(this);
    if (parent)
        parent->AddChild(this);
}

void SpaceNode::Unlock() {
    if (--ReferenceCount > 0)
        return;
    ReferenceCount = 0;
    if (Parent)
        Parent->RemoveChild(this);
    SpaceNodeTrashList.AddTail(this);
}

void SpaceNode::SetDirty() {
    // Relies on the descendants of a dirty node being dirty already, which lets the walk stop
    // here.
    if (Dirty)
        return;
    Dirty = 1;
    for (SpaceNode *c : ChildrenList)
        c->SetDirty();
}

void SpaceNode::SetLocalMatrix(const bMatrix4 &m) {
    LocalMatrix = m;
    // Cleared so that SetDirty does not return early and the children are visited even if this
    // node was already dirty.
    Dirty = 0;
    SetDirty();
}

void SpaceNode::SetWorldMatrix(const bMatrix4 &m) {
    if (Parent) {
        bMatrix4 inverse;
        // Finds the local matrix that Update will turn back into m. With unrotated nodes, a parent
        // at x = 10 and a target of x = 12 give a local x of 2.
        bInvertMatrix(&inverse, &Parent->GetWorldMatrix());
        // m x inverse(parent world): m applied first.
        bMulMatrix(&LocalMatrix, &inverse, &m);
    } else {
        LocalMatrix = m;
    }
    Dirty = 0;
    SetDirty();
}

void SpaceNode::Update() {
    if (Parent) {
        const bMatrix4 &pw = Parent->GetWorldMatrix();
        const bVector3 &pv = Parent->GetWorldVelocity();
        bMulMatrix(&WorldMatrix, &pw, &LocalMatrix);
        bVector3 turned;
        // The local velocity is in the parent's axes, so it is turned before being added to the
        // parent's velocity.
        bRotateVector(&turned, &pw, &LocalVelocity);
        WorldVelocity = bVector3(pv.x + turned.x, pv.y + turned.y, pv.z + turned.z);
    } else {
        WorldMatrix = LocalMatrix;
        WorldVelocity = LocalVelocity;
    }
    Dirty = 0;
}

SpaceNode *CreateSpaceNode(SpaceNode *parent) {
    SpaceNode *node = new SpaceNode(parent);
    if (node)
        node->Lock();
    return node;
}

void DeleteSpaceNode(SpaceNode *node) {
    if (node)
        node->Unlock();
}

void ServiceSpaceNodes() {
    while (!SpaceNodeTrashList.IsEmpty()) {
        SpaceNode *node = SpaceNodeTrashList.GetHead();
        Unlink(node);
        delete node;
    }
}

int CountTrashedSpaceNodes() {
    return SpaceNodeTrashList.CountElements();
}
