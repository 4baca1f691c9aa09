/*
 * Gives activities their common base: a cap on how many may exist, release through the collector,
 * and attachment calls passed to an Attachments object that the activity owns.
 */
#include "Sim/common/SimActivity.hpp"

#include "Nokra/bPrintf.hpp"

namespace Sim {

Activity::Activity(unsigned int count)
    : Object(count + 3), IActivity(this), IAttachable(this), mAttachments(new Attachments(this)) {}

Activity::~Activity() {
    delete mAttachments;
    // Attach, Detach and IsAttached answer false once this is null.
    mAttachments = nullptr;
}

void *Activity::operator new(std::size_t size) noexcept {
    // Both limits are checked before memory is taken; as the operator is noexcept, returning null
    // skips the constructor.
    if (!GetGC().HasRoom() || IActivity::InstanceCount() >= kMaxActivities) {
        bPrintf("Sim: activity refused: the activity table holds %u\n",
                static_cast<unsigned>(kMaxActivities));
        return nullptr;
    }
    return Object::operator new(size);
}

void Activity::operator delete(void *p, std::size_t size) {
    Object::operator delete(p, size);
}

void Activity::Release() {
    ReleaseGC();
}

bool Activity::Attach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Attach(other) : false;
}

bool Activity::Detach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Detach(other) : false;
}

bool Activity::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments ? mAttachments->IsAttached(other) : false;
}

// Empty defaults, which a derived activity may override.
void Activity::OnAttached(IAttachable *) {}

void Activity::OnDetached(IAttachable *) {}

} // namespace Sim
