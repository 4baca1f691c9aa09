/*
 * Plays a world effect through a service that the effect keeps open, or fires a one-shot with no
 * object behind it. Set stores the state and opens the service if none is open; OnService then
 * copies the stored values into each packet it is asked to fill. Deleting an effect stops it and
 * takes it out of its list.
 */
#include "Sim/common/SimEffect.hpp"

#include "Nokra/FastMem.hpp"
#include "World/WorldConn.hpp"

namespace Sim {

Effect::Effect(unsigned int owner, const Attrib::Collection *participant)
    : mPosition(0.0f, 0.0f, 0.0f), mTime(0.0f), mMagnitude(0.0f, 0.0f, 0.0f), mService(nullptr),
      mParticipant(participant), mContext(nullptr), mEffect(nullptr), mPaused(false), mTracking(false),
      mOwner(owner), mActee(0) {
    // A node linked to itself is in no list; IsLinked tests for this, so Unlink may be called
    // repeatedly.
    Next = Prev = this;
}

Effect::~Effect() {
    Stop();
    Unlink();
}

void *Effect::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Sim::Effect");
}

void Effect::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Sim::Effect");
}

void Effect::Unlink() {
    if (IsLinked())
        Remove();
    Next = Prev = this;
}

void Effect::Set(const Attrib::Collection *group, const UMath::Vector3 &position,
                 const UMath::Vector3 &magnitude, const Attrib::Collection *context, bool tracking,
                 unsigned int actee) {
    // Only an effect with an owner can follow it.
    if (mOwner == 0)
        tracking = false;
    if (!group) {
        Stop();
        return;
    }
    // Group, context and actee travel in the open packet, so a change needs a new service.
    // Position, magnitude and tracking are read by OnService and change without a restart.
    if (mService && (group != mEffect || context != mContext || actee != mActee))
        Stop();
    mPosition = position;
    mMagnitude = magnitude;
    mTracking = tracking;
    mEffect = group;
    mContext = context;
    mActee = actee;
    // If an earlier open gave null, the next Set tries again.
    if (!mService) {
        WorldConn::Pkt_Effect_Open open(group, mOwner, mParticipant, context, actee);
        mService = Sim::OpenService(UCrc32(WorldConn::kWorldServer), this, &open);
    }
}

void Effect::Stop() {
    if (mService)
        Sim::CloseService(mService);
    mEffect = nullptr;
    mService = nullptr;
}

bool Effect::OnService(HSIMSERVICE service, Packet *packet) {
    // A paused effect keeps its service open but leaves the packet unfilled.
    if (service != mService || mPaused || !packet)
        return false;
    // A connection of another class asking with another packet gets nothing.
    if (packet->Type() != WorldConn::Pkt_Effect_Service::SType())
        return false;
    auto *p = static_cast<WorldConn::Pkt_Effect_Service *>(packet);
    p->mPosition = mPosition;
    p->mTracking = mTracking;
    p->mMagnitude = mMagnitude;
    return true;
}

void Effect::Fire(const Attrib::Collection *group, const UMath::Vector3 &position,
                  const UMath::Vector3 &magnitude, unsigned int owner,
                  const Attrib::Collection *ownerAttributes, const Attrib::Collection *context,
                  unsigned int actee) {
    if (!group)
        return;
    WorldConn::Pkt_Effect_Send packet(position, owner, magnitude, group, ownerAttributes, context, actee);
    Sim::SendService(UCrc32(WorldConn::kWorldServer), &packet);
}

} // namespace Sim
