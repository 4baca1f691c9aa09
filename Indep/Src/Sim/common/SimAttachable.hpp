#pragma once
// Attachments: the two-sided link between simulated objects (players and
// their car, models and their physics object, activities and their cars).
// One call on either side links or unlinks both and tells both owners once.
// Objects are compared by the object that owns the interface, so any of an
// object's interfaces may be handed over.

#include <cstddef>

#include "Nokra/bList.hpp"
#include "UCOM/UCOM.hpp"

namespace Sim {
class Attachments;
}

class IAttachable : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IAttachable)

    // One entry of an attachment list; entries come from the small-block allocator.
    struct Node : public bTNode<Node> {
        explicit Node(IAttachable *ref) : mRef(ref) {}
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);
        IAttachable *mRef;
    };
    typedef bTList<Node> List;

    explicit IAttachable(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IAttachable() override {}

    virtual bool Attach(UCOM::IUnknown *other) = 0;
    virtual bool Detach(UCOM::IUnknown *other) = 0;
    virtual bool IsAttached(const UCOM::IUnknown *other) const = 0;
    virtual void OnAttached(IAttachable *other) = 0;
    virtual void OnDetached(IAttachable *other) = 0;
    virtual const Sim::Attachments *GetAttachments() const = 0;
};

namespace Sim {

// Whether two interfaces belong to the same object; two nulls do.
inline bool IsSameObject(const UCOM::IUnknown *a, const UCOM::IUnknown *b) {
    if (!a || !b)
        return a == b;
    return a->_mCOMObject == b->_mCOMObject;
}

class Attachments {
public:
    explicit Attachments(IAttachable *owner) : mOwner(owner) {}
    virtual ~Attachments();
    Attachments(const Attachments &) = delete;
    Attachments &operator=(const Attachments &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    bool Attach(UCOM::IUnknown *other);
    bool Detach(UCOM::IUnknown *other);
    bool IsAttached(const UCOM::IUnknown *other) const;
    void DetachAll();
    const IAttachable::List &GetList() const { return mList; }
    std::size_t Count() const { return static_cast<std::size_t>(mList.CountElements()); }

private:
    IAttachable::Node *FindNode(const IAttachable *other) const;

    IAttachable::List mList;
    IAttachable *mOwner;
};

} // namespace Sim
