#pragma once
// World effects of simulated objects. A looping effect keeps a service open
// on the world's effect connection, which takes the effect's position and
// magnitude each frame; it is restarted only when what it plays changes. A
// one-shot effect is fired with a single packet.

#include <cstddef>
#include <cstdint>

#include "Nokra/bList.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLCountable.hpp"

namespace Attrib {
class Collection;
}

namespace Sim {

class Effect : public bTNode<Effect>, public IServiceable, public UTL::Countable<Effect> {
public:
    // owner: the owner's world identifier (0 for none); participant: its attributes.
    Effect(unsigned int owner, const Attrib::Collection *participant);
    virtual ~Effect();
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Starts the effect, or updates it; a null group stops it.
    void Set(const Attrib::Collection *group, const UMath::Vector3 &position, const UMath::Vector3 &magnitude,
             const Attrib::Collection *context, bool tracking, unsigned int actee);
    void Stop();
    void Pause(bool paused) { mPaused = paused; }
    bool IsPaused() const { return mPaused; }

    // Fills the world's effect packet for this effect's own service.
    bool OnService(HSIMSERVICE service, Packet *packet) override;

    // A one-shot effect; nothing without a group.
    static void Fire(const Attrib::Collection *group, const UMath::Vector3 &position,
                     const UMath::Vector3 &magnitude, unsigned int owner,
                     const Attrib::Collection *ownerAttributes, const Attrib::Collection *context,
                     unsigned int actee);

    // Leaves the list the effect is in (a list that deletes it first unlinks it).
    void Unlink();
    bool IsLinked() const { return Next != this; }

    UMath::Vector3 mPosition;
    float mTime;
    UMath::Vector3 mMagnitude;
    HSIMSERVICE mService;
    const Attrib::Collection *mParticipant;
    const Attrib::Collection *mContext;
    const Attrib::Collection *mEffect;
    bool mPaused;
    bool mTracking;
    WUID mOwner;
    WUID mActee;
};

} // namespace Sim
