// The simulation kernel's unit: the factory records of the local player and
// of the race, career, cinematic, gameplay and front-end activities, in the
// unit's order. Each record goes in front of its list, so the activity list
// starts "FESimActivity", "GameplayActivity", "NISActivity", "CareerGame",
// "QuickGame". The collectors of activities, entities and models are the
// inline tables of their GarbageNode bases, constant-initialised with all
// their room; the null surface is made where the surfaces are. The map of
// the cars made for start-up body names starts empty between the race's
// records. Code space is not recycled on this platform, so the unit records
// no range in gGlobalConstructors.

#include <bit>

#include "Animation/NISActivity.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/Activities/FESimActivity.hpp"
#include "Sim/Activities/GameplayActivity.hpp"
#include "Sim/Activities/QuickGame.hpp"
#include "Sim/Entities/LocalPlayer.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimEntity.hpp"

// The smallest normal float and its inverse.
extern const float kFloatScaleUp;
extern const float kFloatScaleDown;
constinit const float kFloatScaleUp = std::bit_cast<float>(0x00800000u);
constinit const float kFloatScaleDown = std::bit_cast<float>(0x7E800000u);

namespace {

using EntityFactory = UCOM::Factory<Sim::Param, Sim::IEntity, UCrc32>;

EntityFactory::Prototype _LocalPlayer(UCrc32(stringhash32("LocalPlayer")), &LocalPlayer::Construct);
Sim::ActivityFactory::Prototype _QuickGame(UCrc32(stringhash32("QuickGame")), &QuickGame::Construct);

} // namespace

std::map<std::string, Attrib::Gen::pvehicle> pvehiclesForSkipFE;

namespace {

Sim::ActivityFactory::Prototype _CareerGame(UCrc32(stringhash32("CareerGame")), &CareerGame::Construct);
Sim::ActivityFactory::Prototype _NISActivity(UCrc32(stringhash32("NISActivity")), &NISActivity::Construct);
Sim::ActivityFactory::Prototype _GameplayActivity(UCrc32(stringhash32("GameplayActivity")),
                                                  &GameplayActivity::Construct);
Sim::ActivityFactory::Prototype _FESimActivity(UCrc32(stringhash32("FESimActivity")),
                                               &FESimActivity::Construct);

} // namespace
