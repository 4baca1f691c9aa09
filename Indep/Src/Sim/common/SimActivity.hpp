#pragma once
// Activities: the long-lived simulated objects above the physical ones (the
// game activity of a race or of the front end, the gameplay runtime,
// cinematics, managers). They are made by name, released rather than
// deleted, and linked to other objects through attachments.

#include <cstddef>

#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimObject.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UTL/UTLGarbageNode.hpp"
#include "UTL/UTLInstanceable.hpp"

namespace Sim {

class IActivity : public UCOM::IUnknown,
                  public UCOM::Factory<Param, IActivity, UCrc32>,
                  public UTL::Instanceable<HACTIVITY, IActivity, 40> {
public:
    UCOM_DECLARE_INTERFACE(IActivity)

    explicit IActivity(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IActivity() override {}

    // Hands the activity to its collector: it is deleted at the next tick.
    virtual void Release() = 0;
    virtual bool Attach(UCOM::IUnknown *other) = 0;
    virtual bool Detach(UCOM::IUnknown *other) = 0;
    virtual const Attachments *GetAttachments() const = 0;
};

using ActivityFactory = UCOM::Factory<Param, IActivity, UCrc32>;

class Activity : public Object, public UTL::GarbageNode<Activity, 40>, public IActivity, public IAttachable {
public:
    static constexpr std::size_t kMaxActivities = 40;

    explicit Activity(unsigned int count);
    ~Activity() override;

    // Refuses (null) when the activity tables are full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Release() override;
    bool Attach(UCOM::IUnknown *other) override;
    bool Detach(UCOM::IUnknown *other) override;
    bool IsAttached(const UCOM::IUnknown *other) const override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;
    const Attachments *GetAttachments() const override { return mAttachments; }

private:
    Attachments *mAttachments;
};

} // namespace Sim
