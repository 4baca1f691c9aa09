// The animation unit: its factory record of the race-start listener and the
// world animations' chunk loaders, one registration per identifier in the
// unit's order.

#include "Animation/AnimCarReplay.hpp"
#include "Animation/NISActivity.hpp"
#include "Animation/NISListenerActivity.hpp"
#include "Animation/WorldAnim.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

Sim::ActivityFactory::Prototype _NISActivity(UCrc32(stringhash32("NISActivity")), &NISActivity::Construct);
UCOM::Factory<Sim::Param, Sim::IEntity, UCrc32>::Prototype _CarRecorder(UCrc32(stringhash32("CarRecorder")),
                                                                        &CarRecorder::Construct);
Sim::ActivityFactory::Prototype _NISListenerActivity(UCrc32(stringhash32("NISListenerActivity")),
                                                     &NISListenerActivity::Construct);

bChunkLoader gWorldAnimHeaderLoader(BCHUNK_WORLD_ANIM_HEADER, WorldAnimLoader, WorldAnimUnLoader);
bChunkLoader gWorldAnimKeysLoader(BCHUNK_WORLD_ANIM_KEYS, WorldAnimLoader, WorldAnimUnLoader);
bChunkLoader gWorldAnimTreeLoader(BCHUNK_WORLD_ANIM_TREE, WorldAnimLoader, WorldAnimUnLoader);
bChunkLoader gWorldAnimNodeLoader(BCHUNK_WORLD_ANIM_NODE, WorldAnimLoader, WorldAnimUnLoader);
bChunkLoader gWorldAnimExtraLoader(BCHUNK_WORLD_ANIM_EXTRA, WorldAnimLoader, WorldAnimUnLoader);

} // namespace
