/*
 * Copies object trees, walks them and redirects the GUIDs inside a copy. The copy constructor
 * clones the children first and redirects targets afterwards, because the lookup walks the old and
 * new trees side by side. That pairing relies on both child lists having the same order.
 */
#include "FEng/FEGroup.hpp"

#include "FEng/FEMessageResponse.hpp"

FEGroup::FEGroup(const FEGroup &src, bool bCloneChildren, bool bReference) : FEObject(src, bReference) {
    if (bCloneChildren)
        for (FEObject *c = src.GetFirstChild(); c; c = c->GetNext())
            AddObject(c->Clone(bReference));
    // The cast is harmless to src: the old tree is only read for its GUIDs. Without cloned
    // children the paired walk ends at once, and targets naming src's children stay as they are.
    UpdateTargetsForAllChildren(this, const_cast<FEGroup *>(&src));
}

FEGroup::~FEGroup() {
    Children.Purge();
}

bool FEGroup::ForAll(FEObject *first, FEObjectCallback *callback) {
    for (FEObject *c = first; c; c = c->GetNext()) {
        // A group is visited before its children. The callback must leave c alive and linked,
        // since c is used again below and for GetNext.
        if (!callback->Callback(c))
            return false;
        if (c->IsGroup() && !static_cast<FEGroup *>(c)->ForAllChildren(callback))
            return false;
    }
    return true;
}

namespace {

// The values 0 and 0xFFFFFFFF are never looked up and stay unchanged.
bool IsRetargeted(uint32_t guid) {
    return guid != 0 && guid != 0xFFFFFFFFu;
}

void UpdateTargets(FEObject *obj, FEObject *newTop, FEObject *oldTop) {
    for (FEScript *s = obj->GetFirstScript(); s; s = s->GetNext())
        for (int i = 0; i < s->Events.Count; ++i) {
            uint32_t &t = s->Events.pEvent[i].Target;
            if (IsRetargeted(t))
                t = FEGroup::GetNewTargetGUID(newTop, oldTop, t);
        }
    for (FEMessageResponse *r = obj->GetFirstResponse(); r; r = r->GetNext())
        for (uint32_t i = 0; i < r->Count; ++i) {
            FEResponse &e = r->pResponseList[i];
            if (IsRetargeted(e.ResponseTarget))
                e.ResponseTarget = FEGroup::GetNewTargetGUID(newTop, oldTop, e.ResponseTarget);
            if (IsRetargeted(e.ResponseParam))
                e.ResponseParam = FEGroup::GetNewTargetGUID(newTop, oldTop, e.ResponseParam);
        }
}

} // namespace

void FEGroup::UpdateTargetsForAllChildren(FEObject *newTop, FEObject *oldTop) {
    UpdateTargets(newTop, newTop, oldTop);
    if (!newTop->IsGroup())
        return;
    for (FEObject *c = static_cast<FEGroup *>(newTop)->GetFirstChild(); c; c = c->GetNext())
        UpdateTargets(c, newTop, oldTop);
}

uint32_t FEGroup::GetNewTargetGUID(FEObject *newObj, FEObject *oldObj, uint32_t guid) {
    if (oldObj->GUID == guid)
        return newObj->GUID;
    if (!oldObj->IsGroup() || !newObj->IsGroup())
        return guid;
    FEObject *n = static_cast<FEGroup *>(newObj)->GetFirstChild();
    for (FEObject *o = static_cast<FEGroup *>(oldObj)->GetFirstChild(); o && n;
         o = o->GetNext(), n = n->GetNext()) {
        // An unchanged GUID counts as not found, so the search goes on with the next pair.
        uint32_t found = GetNewTargetGUID(n, o, guid);
        if (found != guid)
            return found;
    }
    return guid;
}
