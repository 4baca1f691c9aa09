#pragma once
// The world's connections: the packets of bodies the world follows (opened,
// then serviced each frame, or placed once) and of world effects (looping
// through a connection, or fired once), the presentation side's bodies and
// the references that follow them. Each packet kind names its connection
// class; Size answers the packet's bytes on this machine.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Nokra/bMatrix.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UMath/UMath.hpp"

namespace Attrib {
class Collection;
}

namespace WorldConn {

// The server key every world packet goes to: stringhash32("WORLD").
constexpr uint32_t kWorldServer = 0x998C21C0u;

// Type and connection class of a packet class from its names, hashed once,
// and its size on this machine.
template <class T> using PacketOf = Sim::NamedPacket<T>;

class Pkt_Body_Open : public PacketOf<Pkt_Body_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Open";
    static constexpr const char *kConnectionName = "WorldBodyConn";
    Pkt_Body_Open(const UMath::Matrix4 &matrix, WUID id) : mMatrix(matrix), mID(id) {}

    UMath::Matrix4 mMatrix;
    WUID mID;
};

class Pkt_Body_Service : public PacketOf<Pkt_Body_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Service";
    static constexpr const char *kConnectionName = "WorldBodyConn";

    UMath::Matrix4 mMatrix;
    UMath::Vector3 mVelocity;
};

// Places a body once (a model without a physical object).
class Pkt_Body_Send : public PacketOf<Pkt_Body_Send> {
public:
    static constexpr const char *kTypeName = "Pkt_Body_Send";
    static constexpr const char *kConnectionName = "World_UpdateBody";
    Pkt_Body_Send(const UMath::Matrix4 &matrix, WUID id) : mMatrix(matrix), mID(id) {}

    UMath::Matrix4 mMatrix;
    WUID mID;
};

class Pkt_Effect_Open : public PacketOf<Pkt_Effect_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Open";
    static constexpr const char *kConnectionName = "WorldEffectConn";
    Pkt_Effect_Open(const Attrib::Collection *group, WUID owner, const Attrib::Collection *ownerAttributes,
                    const Attrib::Collection *context, WUID actee)
        : mEffectGroup(group), mOwner(owner), mOwnerAttributes(ownerAttributes), mContext(context),
          mActee(actee) {}

    const Attrib::Collection *mEffectGroup;
    WUID mOwner;
    const Attrib::Collection *mOwnerAttributes;
    const Attrib::Collection *mContext;
    WUID mActee;
};

// What an effect's connection takes each frame; in the owner's frame while tracking.
class Pkt_Effect_Service : public PacketOf<Pkt_Effect_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Service";
    static constexpr const char *kConnectionName = "WorldEffectConn";

    UMath::Vector3 mPosition{0, 0, 0};
    bool mTracking = false;
    UMath::Vector3 mMagnitude{0, 0, 0};
};

class Pkt_Effect_Send : public PacketOf<Pkt_Effect_Send> {
public:
    static constexpr const char *kTypeName = "Pkt_Effect_Send";
    static constexpr const char *kConnectionName = "World_OneShotEffect";
    Pkt_Effect_Send(const UMath::Vector3 &position, WUID owner, const UMath::Vector3 &magnitude,
                    const Attrib::Collection *group, const Attrib::Collection *ownerAttributes,
                    const Attrib::Collection *context, WUID actee)
        : mPosition(position), mOwner(owner), mMagnitude(magnitude), mEffectGroup(group),
          mOwnerAttributes(ownerAttributes), mContext(context), mActee(actee) {}

    UMath::Vector3 mPosition;
    WUID mOwner;
    UMath::Vector3 mMagnitude;
    const Attrib::Collection *mEffectGroup;
    const Attrib::Collection *mOwnerAttributes;
    const Attrib::Collection *mContext;
    WUID mActee;
};

// The presentation side's copy of each body that someone follows by world
// ID, shared by reference counts. Bodies live from their first lock to their
// last unlock.
class Server {
public:
    struct Body {
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);

        bMatrix4 matrix;       // presentation frame
        bVector3 velocity;     // presentation frame
        bVector3 acceleration; // between the last two services
        float time;            // seconds of unbroken service
        int refcount;
    };

    Server() = default;
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The body of id, made on the first lock.
    Body *LockID(WUID id);
    // Lets go of one hold; the last frees the body.
    void UnlockID(WUID id);
    // Null when nobody holds id.
    Body *Find(WUID id) const;
    std::size_t NumBodies() const { return mBodies.size(); }
    static int GetFrame();

private:
    std::map<WUID, Body *> mBodies;
};

// The one server, from InitServices to RestoreServices.
extern Server *_Server;

// Follows a world body by its world ID; the pointers are null while it is
// not locked (ID 0, or no server to lock it with).
class Reference {
public:
    explicit Reference(WUID worldid);
    ~Reference();
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    void Set(WUID worldid);
    void Lock();
    void Unlock();
    bool IsLocked() const { return mMatrix != nullptr; }
    WUID GetWorldID() const { return mWorldID; }
    const bMatrix4 *GetMatrix() const { return mMatrix; }
    const bVector3 *GetVelocity() const { return mVelocity; }
    const bVector3 *GetAcceleration() const { return mAcceleration; }

private:
    WUID mWorldID;
    bMatrix4 *mMatrix;
    bVector3 *mVelocity;
    bVector3 *mAcceleration;
};

// Live references.
extern int world_refcount;

// A world load or the front end's region brings the services up; the track's
// or the front end's unload takes them down. All connections and references
// are gone by then.
void InitServices();
void RestoreServices();
// Once per frame: the body connections, then the effect connections.
void UpdateServices(float dT);

} // namespace WorldConn

// Handlers of the car-damage and glass-damage notifications; neither does anything.
class MNotifyCarDamage;
class MNotifyGlassDamage;
void World_DamageSimEffect(const MNotifyCarDamage &message);
void World_GlassDamageEffect(const MNotifyGlassDamage &message);

// One-shot services; each answers 0.
int World_UpdateBody(Sim::Packet *packet);
int World_OneShotEffect(Sim::Packet *packet);

// Surface effect triggers: boxes that the track places for surface effects.
struct WSurfaceEffectTrigger {
    uint32_t TypeNameHash;
    uint8_t Pad[12];
    bMatrix4 Matrix;
    bVector3 Dims;
};
static_assert(sizeof(WSurfaceEffectTrigger) == 96);

// "BCHUNK_SURFACE_EFFECT_TRIGGER"
constexpr uint32_t BCHUNK_SURFACE_EFFECT_TRIGGER = 0x5A2FD8E1u;
extern WSurfaceEffectTrigger *gSETriggerTable;
extern int gNumSETriggers;
struct bChunk;
int LoaderSurfaceEffectTriggers(bChunk *chunk);
int UnloaderSurfaceEffectTriggers(bChunk *chunk);
