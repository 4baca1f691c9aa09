/*
 * Keeps presentation-side copies of simulated bodies, found by world ID and shared by reference
 * counts. WorldBodyConn and Reference each take a hold through LockID, use the body by pointer and
 * give the hold back through UnlockID. UpdateServices makes the open body connections pull matrix
 * and velocity from the simulation, then runs the effect connections; World_UpdateBody places a
 * body once instead. The surface effect trigger loader is separate and only points a global table
 * into its chunk.
 */
#include "World/WorldConn.hpp"

#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyGlassDamage.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "World/WorldBodyConn.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/WorldEffectConn.hpp"
#include "eventsys/Zodeze.hpp"

extern int eFrameCounter;

namespace WorldConn {

Server *_Server = nullptr;
int world_refcount = 0;

namespace {

Zodeze::HHANDLER gDamageMsgHandler{};
Zodeze::HHANDLER gGlassMsgHandler{};

// The game's common message port.
constexpr uint32_t kCommonPort = 0x20D60DBFu;

const bVector3 kZero3(0.0f, 0.0f, 0.0f);

} // namespace

FASTMEM_CLASS_OPERATORS(Server::Body)
FASTMEM_CLASS_OPERATORS(Server)

Server::~Server() {
    // Frees the bodies whatever their counts, so no pointer from LockID may be used after the
    // server is gone.
    for (auto &entry : mBodies)
        delete entry.second;
    mBodies.clear();
}

Server::Body *Server::LockID(WUID id) {
    auto found = mBodies.find(id);
    if (found != mBodies.end()) {
        ++found->second->refcount;
        return found->second;
    }
    Body *body = new Body;
    // Body's operator new is noexcept, so a failed allocation arrives as null instead of an
    // exception.
    if (!body)
        return nullptr;
    const bMatrix4 identity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                               bVector4(0, 0, 0, 1)};
    // Until a matrix is written, a follower reads a body at rest at the origin; a time of 0 marks
    // that no service has happened.
    body->matrix = identity;
    body->velocity = kZero3;
    body->acceleration = kZero3;
    body->time = 0.0f;
    body->refcount = 1;
    mBodies.emplace(id, body);
    return body;
}

void Server::UnlockID(WUID id) {
    auto found = mBodies.find(id);
    if (found == mBodies.end())
        return;
    // With a connection and a Reference on one ID the count is 2: the first unlock leaves the body
    // in place, the second frees it.
    if (--found->second->refcount > 0)
        return;
    delete found->second;
    mBodies.erase(found);
}

Server::Body *Server::Find(WUID id) const {
    // Takes no hold, so the result lasts only while someone else keeps the body locked.
    auto found = mBodies.find(id);
    return found == mBodies.end() ? nullptr : found->second;
}

int Server::GetFrame() {
    return eFrameCounter;
}

Reference::Reference(WUID worldid)
    : mWorldID(worldid), mMatrix(nullptr), mVelocity(nullptr), mAcceleration(nullptr) {
    Lock();
    ++world_refcount;
}

Reference::~Reference() {
    Unlock();
    --world_refcount;
}

void Reference::Set(WUID worldid) {
    if (worldid != mWorldID) {
        // Has to come before the new ID is stored, because Unlock releases whatever mWorldID
        // names. With an unchanged ID, the Lock below takes a hold only if there is none yet.
        Unlock();
        mWorldID = worldid;
    }
    Lock();
}

// mMatrix doubles as the lock flag, so a second call takes no second hold.
void Reference::Lock() {
    // Without a server there is nothing to follow; the reference stays unlocked.
    if (mMatrix || mWorldID == 0 || !_Server)
        return;
    Server::Body *body = _Server->LockID(mWorldID);
    if (!body)
        return;
    mMatrix = &body->matrix;
    mVelocity = &body->velocity;
    mAcceleration = &body->acceleration;
}

void Reference::Unlock() {
    if (!mMatrix || mWorldID == 0)
        return;
    if (_Server)
        _Server->UnlockID(mWorldID);
    mMatrix = nullptr;
    mVelocity = nullptr;
    mAcceleration = nullptr;
}

void InitServices() {
    if (!_Server)
        _Server = new Server;
    // A default handle means not registered, so repeated calls add no second handler.
    if (gDamageMsgHandler == Zodeze::HHANDLER{})
        gDamageMsgHandler = Zodeze::Handler::StaticHandler<MNotifyCarDamage>(&World_DamageSimEffect)
                                ._AddToPort(EventSys::Hash32(kCommonPort));
    if (gGlassMsgHandler == Zodeze::HHANDLER{})
        gGlassMsgHandler = Zodeze::Handler::StaticHandler<MNotifyGlassDamage>(&World_GlassDamageEffect)
                               ._AddToPort(EventSys::Hash32(kCommonPort));
}

void RestoreServices() {
    // Connections still open are a fault of their owners; they must not
    // keep pointers into the bodies about to go.
    for (WorldBodyConn *c : WorldBodyConn::mList)
        c->ForgetServer();
    for (WorldEffectConn *c : WorldEffectConn::mList)
        c->ForgetServer();
    // WorldBodyConn::ForgetServer unlocks through the server, so the delete has to come after it.
    delete _Server;
    _Server = nullptr;
    if (gDamageMsgHandler != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(gDamageMsgHandler);
    if (gGlassMsgHandler != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(gGlassMsgHandler);
    gDamageMsgHandler = Zodeze::HHANDLER{};
    gGlassMsgHandler = Zodeze::HHANDLER{};
}

void UpdateServices(float dT) {
    WorldBodyConn::FetchData(dT);
    WorldEffectConn::FetchData(dT);
}

} // namespace WorldConn

// ---- body connections ----

bTList<WorldBodyConn> WorldBodyConn::mList;

FASTMEM_CLASS_OPERATORS(WorldBodyConn)

WorldBodyConn::WorldBodyConn(const Sim::ConnectionData &data, const WorldConn::Pkt_Body_Open &open)
    : Sim::Connection(data), mID(open.mID), mDest(nullptr) {
    mList.AddTail(this);
    if (WorldConn::_Server)
        mDest = WorldConn::_Server->LockID(mID);
    if (mDest)
        mDest->matrix = WorldConn::ToPresentation(open.mMatrix);
}

WorldBodyConn::~WorldBodyConn() {
    if (mDest && WorldConn::_Server)
        WorldConn::_Server->UnlockID(mID);
    mList.Remove(this);
}

void WorldBodyConn::ForgetServer() {
    if (mDest && WorldConn::_Server)
        WorldConn::_Server->UnlockID(mID);
    // Null also tells Update to skip the connection and the destructor not to unlock again.
    mDest = nullptr;
}

Sim::Connection *WorldBodyConn::Construct(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != WorldConn::Pkt_Body_Open::SType())
        return nullptr;
    return new WorldBodyConn(data, *static_cast<const WorldConn::Pkt_Body_Open *>(data.pkt));
}

void WorldBodyConn::FetchData(float dT) {
    // Only elements are made Ts of, never the list's head.
    for (auto it = mList.begin(); it != mList.end();) {
        WorldBodyConn *c = *it;
        // Advanced first, so that the walk survives c leaving the list during its update.
        ++it;
        c->Update(dT);
    }
}

void WorldBodyConn::Update(float dT) {
    WorldConn::Pkt_Body_Service packet;
    packet.mMatrix = UMath::Matrix4::kIdentity;
    packet.mVelocity = UMath::Vector3(0.0f, 0.0f, 0.0f);
    if (!mDest)
        return;
    WorldConn::Server::Body &body = *mDest;
    if (!Service(&packet)) {
        // The last matrix and velocity stay; clearing time makes the next good service count as
        // the first.
        body.acceleration = bVector3(0.0f, 0.0f, 0.0f);
        body.time = 0.0f;
        return;
    }
    const bVector3 previous = body.velocity;
    body.matrix = WorldConn::ToPresentation(packet.mMatrix);
    body.velocity = WorldConn::ToPresentation(packet.mVelocity);
    // Needs an earlier service to compare with. If velocity.x goes from 10 to 13 over a dT of 0.5,
    // the acceleration's x is 6.
    if (body.time > 0.0f) {
        // A frame of no time has no acceleration to show.
        if (dT > 0.0f) {
            body.acceleration =
                bVector3((body.velocity.x - previous.x) / dT, (body.velocity.y - previous.y) / dT,
                         (body.velocity.z - previous.z) / dT);
        } else {
            body.acceleration = bVector3(0.0f, 0.0f, 0.0f);
        }
    }
    body.time += dT;
}

// ---- one-shot body update ----

int World_UpdateBody(Sim::Packet *packet) {
    if (!packet || packet->Type() != WorldConn::Pkt_Body_Send::SType() || !WorldConn::_Server)
        return 0;
    const auto &send = *static_cast<const WorldConn::Pkt_Body_Send *>(packet);
    // The hold lasts just for this call: if nobody else follows the ID, the body is made here and
    // freed again by UnlockID.
    WorldConn::Server::Body *body = WorldConn::_Server->LockID(send.mID);
    if (!body)
        return 0;
    body->matrix = WorldConn::ToPresentation(send.mMatrix);
    body->velocity = bVector3(0.0f, 0.0f, 0.0f);
    body->acceleration = bVector3(0.0f, 0.0f, 0.0f);
    // Without this the next service could take the step up from the zero velocity as acceleration.
    body->time = 0.0f;
    WorldConn::_Server->UnlockID(send.mID);
    return 0;
}

// ---- notifications ----

void World_DamageSimEffect(const MNotifyCarDamage &) {}
void World_GlassDamageEffect(const MNotifyGlassDamage &) {}

// ---- surface effect triggers ----

WSurfaceEffectTrigger *gSETriggerTable = nullptr;
int gNumSETriggers = 0;

int LoaderSurfaceEffectTriggers(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SURFACE_EFFECT_TRIGGER)
        return 0;
    // The records start at the first 16-byte boundary after the header; a
    // chunk too short to reach it holds none.
    const uintptr_t data = reinterpret_cast<uintptr_t>(chunk) + sizeof(bChunk);
    // Rounds up to a multiple of 16: 0x1008 becomes 0x1010, a skip of 8. A size of 200 then leaves
    // 192 bytes, two records of 96.
    const uintptr_t aligned = (data + 15u) & ~static_cast<uintptr_t>(15u);
    const int skip = static_cast<int>(aligned - data);
    const int size = chunk->GetSize();
    const int count = size > skip ? (size - skip) / static_cast<int>(sizeof(WSurfaceEffectTrigger)) : 0;
    gSETriggerTable = count > 0 ? reinterpret_cast<WSurfaceEffectTrigger *>(aligned) : nullptr;
    gNumSETriggers = count;
    return 1;
}

int UnloaderSurfaceEffectTriggers(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_SURFACE_EFFECT_TRIGGER)
        return 0;
    // The table points into the chunk's memory, so it must not be used past the unload.
    gSETriggerTable = nullptr;
    gNumSETriggers = 0;
    return 1;
}
