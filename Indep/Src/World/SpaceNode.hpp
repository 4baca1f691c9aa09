#pragma once
// Nodes of the world transform tree: a local matrix relative to the parent,
// a world matrix and velocity computed on demand. A node lives while it or
// any child holds a reference; released nodes wait in the trash list until
// the next world service pass frees them, so a node let go during a frame
// stays valid until then.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class SpaceNode : public bTNode<SpaceNode> {
public:
    explicit SpaceNode(SpaceNode *parent);
    virtual ~SpaceNode();
    SpaceNode(const SpaceNode &) = delete;
    SpaceNode &operator=(const SpaceNode &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void SetParent(SpaceNode *parent);
    void RemoveFromParent() { SetParent(nullptr); }
    void AddChild(SpaceNode *child);
    void RemoveChild(SpaceNode *child);
    void RemoveAllChildren();
    void Lock() { ++ReferenceCount; }
    // The last reference detaches the node and trashes it.
    void Unlock();

    void SetLocalMatrix(const bMatrix4 &m);
    void SetWorldMatrix(const bMatrix4 &m);
    void SetLocalVelocity(const bVector3 &v) {
        LocalVelocity = v;
        SetDirty();
    }
    void SetDirty();
    void Update();
    bool IsDirty() const { return Dirty != 0; }

    const bMatrix4 &GetLocalMatrix() const { return LocalMatrix; }
    // Brought up to date first when dirty.
    const bMatrix4 &GetWorldMatrix() {
        if (Dirty)
            Update();
        return WorldMatrix;
    }
    const bVector3 &GetWorldVelocity() {
        if (Dirty)
            Update();
        return WorldVelocity;
    }
    SpaceNode *GetParent() const { return Parent; }
    const bTList<SpaceNode> &GetChildren() const { return ChildrenList; }
    int GetReferenceCount() const { return ReferenceCount; }

    bTList<SpaceNode> ChildrenList;
    bMatrix4 WorldMatrix;
    bMatrix4 LocalMatrix;
    bVector3 WorldVelocity{0.0f, 0.0f, 0.0f};
    bVector3 LocalVelocity{0.0f, 0.0f, 0.0f};
    bVector3 WorldAngularVelocity{0.0f, 0.0f, 0.0f};
    bVector3 LocalAngularVelocity{0.0f, 0.0f, 0.0f};
    uint32_t NameHash = 0;
    const char *Name = nullptr;
    int32_t ReferenceCount = 0;
    uint32_t LastUpdateTimeStamp = 0;
    SpaceNode *Parent = nullptr;
    uint32_t Dirty = 1;
    bMatrix4 *BlendingMatrices = nullptr;
};

// Creates the slot pool (start-up).
void InitSpaceNodes();
// A new node under parent (a root for null) with one reference; null when
// the pool is out of memory.
SpaceNode *CreateSpaceNode(SpaceNode *parent);
// Drops the creator's reference.
void DeleteSpaceNode(SpaceNode *node);
// Frees the nodes waiting in the trash list.
void ServiceSpaceNodes();
// Nodes waiting to be freed.
int CountTrashedSpaceNodes();
