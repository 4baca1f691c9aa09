// The unit of the world connections. Its initialiser puts them into service:
// the connection classes "WorldBodyConn" and "WorldEffectConn", the one-shot
// services "World_OneShotEffect" and "World_UpdateBody", the damage-zone
// tables, both connection lists emptied, and the surface effect trigger
// chunk's loader. It runs from the unit's static initialisation and again,
// doing nothing, from start-up, so that the program always links the unit.

#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimPacket.hpp"
#include "World/DamageZone.hpp"
#include "World/WorldBodyConn.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldEffectConn.hpp"

namespace {

bool gInitialized = false;

int *OneShotEffect(Sim::Packet *packet) {
    return Sim::OneShotResult(World_OneShotEffect(packet));
}

int *UpdateBody(Sim::Packet *packet) {
    return Sim::OneShotResult(World_UpdateBody(packet));
}

} // namespace

void InitzWorld2() {
    if (gInitialized)
        return;
    gInitialized = true;
    static Sim::ConnectionFactory::Prototype bodyConn(UCrc32(stringhash32("WorldBodyConn")),
                                                      &WorldBodyConn::Construct);
    static Sim::ConnectionFactory::Prototype effectConn(UCrc32(stringhash32("WorldEffectConn")),
                                                        &WorldEffectConn::Construct);
    static Sim::OneShotFactory::Prototype oneShotEffect(UCrc32(stringhash32("World_OneShotEffect")),
                                                        &OneShotEffect);
    static Sim::OneShotFactory::Prototype updateBody(UCrc32(stringhash32("World_UpdateBody")), &UpdateBody);
    DamageZone::Init();
    WorldBodyConn::mList.InitList();
    WorldEffectConn::mList.InitList();
    static bChunkLoader surfaceEffectTriggers("BCHUNK_SURFACE_EFFECT_TRIGGER", &LoaderSurfaceEffectTriggers,
                                              &UnloaderSurfaceEffectTriggers);
}

namespace {

const bool gRegistered = (InitzWorld2(), true);

} // namespace
