#pragma once
// Groups: objects that hold further objects, drawn and updated with them.

#include "FEng/FEObject.hpp"

class FEGroup : public FEObject {
public:
    FEMinList Children;

    FEGroup() { Type = FE_Group; }
    // The object copy, then (with bCloneChildren) a clone of every child;
    // references inside the copied tree are turned to the copies.
    FEGroup(const FEGroup &src, bool bCloneChildren, bool bReference);
    ~FEGroup() override;
    FEObject *Clone(bool bReference) override { return new FEGroup(*this, true, bReference); }

    void AddObject(FEObject *obj) { Children.AddTail(obj); }
    void RemoveObject(FEObject *obj) { Children.RemNode(obj); }
    FEObject *GetFirstChild() const { return static_cast<FEObject *>(Children.head); }
    uint32_t GetNumChildren() const { return Children.GetNumElements(); }

    // Pre-order, depth first; false as soon as a callback stops the walk.
    bool ForAllChildren(FEObjectCallback *callback) { return ForAll(GetFirstChild(), callback); }
    // The same walk over a list of objects from its first.
    static bool ForAll(FEObject *first, FEObjectCallback *callback);
    // For newTop and each of its direct children, the script event and
    // response targets that name an object of oldTop's tree name its copy.
    void UpdateTargetsForAllChildren(FEObject *newTop, FEObject *oldTop);
    // The GUID in newObj's tree that stands where guid is in oldObj's tree;
    // guid itself when it is not there.
    static uint32_t GetNewTargetGUID(FEObject *newObj, FEObject *oldObj, uint32_t guid);
};
