#include "Sim/common/SimAttachable.hpp"

#include "Nokra/FastMem.hpp"

void *IAttachable::Node::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "IAttachable::Node");
}

void IAttachable::Node::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "IAttachable::Node");
}

namespace Sim {

namespace {
IAttachable *AttachableOf(UCOM::IUnknown *object) {
    return object ? object->QueryInterface<IAttachable>() : nullptr;
}
} // namespace

Attachments::~Attachments() {
    DetachAll();
}

void *Attachments::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Sim::Attachments");
}

void Attachments::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "Sim::Attachments");
}

IAttachable::Node *Attachments::FindNode(const IAttachable *other) const {
    for (IAttachable::Node *n = mList.GetHead(); n != &mList.HeadNode; n = n->GetNext())
        if (n->mRef == other)
            return n;
    return nullptr;
}

bool Attachments::IsAttached(const UCOM::IUnknown *other) const {
    for (IAttachable::Node *n = mList.GetHead(); n != &mList.HeadNode; n = n->GetNext())
        if (IsSameObject(n->mRef, other))
            return true;
    return false;
}

// Each side asks the other only while the other does not show the change
// yet, so one call links both and each owner hears of it once.
bool Attachments::Attach(UCOM::IUnknown *other) {
    if (IsSameObject(other, mOwner))
        return false;
    IAttachable *theirs = AttachableOf(other);
    if (!theirs || FindNode(theirs))
        return false;
    IAttachable::Node *node = new IAttachable::Node(theirs);
    if (!node)
        return false;
    mList.AddTail(node);
    if (!theirs->IsAttached(mOwner) && !theirs->Attach(mOwner)) {
        delete mList.Remove(node);
        return false;
    }
    mOwner->OnAttached(theirs);
    return true;
}

bool Attachments::Detach(UCOM::IUnknown *other) {
    IAttachable *theirs = AttachableOf(other);
    if (!theirs)
        return false;
    IAttachable::Node *node = FindNode(theirs);
    if (!node)
        return false;
    delete mList.Remove(node);
    if (theirs->IsAttached(mOwner) && !theirs->Detach(mOwner)) {
        if (IAttachable::Node *back = new IAttachable::Node(theirs))
            mList.AddTail(back);
        return false;
    }
    mOwner->OnDetached(theirs);
    return true;
}

void Attachments::DetachAll() {
    // A side that refuses goes back to the end of the list: try each entry
    // once, then drop what is left rather than loop for ever.
    for (int tries = mList.CountElements(); tries > 0 && !mList.IsEmpty(); --tries)
        Detach(mList.GetHead()->mRef);
    while (!mList.IsEmpty())
        delete mList.RemoveHead();
}

} // namespace Sim
