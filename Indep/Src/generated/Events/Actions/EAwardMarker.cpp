/*
 * Awards a marker described by the gameplay record fUpgradeKey as soon as the event is
 * constructed. The name stored in the record decides whether the two event parameters travel with
 * the reward; the award itself is made either way.
 */
#include "generated/Events/EAwardMarker.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Nokra/bPtr32.hpp"

namespace {
constexpr Attrib::Key kMarkerName = 0x06A077D5;
constexpr Attrib::Key kParam1 = 0xBA470BF3;
constexpr Attrib::Key kParam2 = 0x40890958;
} // namespace

void EAwardMarker::OnConstruct() {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    if (!markers)
        return;
    const Attrib::Gen::gameplay gameplay(fUpgradeKey);
    MarkerPerformancePartReward reward(gameplay);
    const auto *text = static_cast<const bPtr32<const char> *>(gameplay.GetAttributePointer(kMarkerName, 0));
    const char *name = text ? text->get() : nullptr;
    if (markers->GetMarkerFromBigBangAward(name) == FEMarkerManager::MARKER_PERFORMANCEPART) {
        // Both attributes are added before Get asks for them. Other marker types go out without
        // them.
        reward.Add(kParam1, 1);
        reward.Add(kParam2, 1);
        // Where the record can be written, it carries the two parameters.
        Attrib::Attribute p1 = reward.Get(kParam1);
        p1.Set<int>(0, fParam1);
        Attrib::Attribute p2 = reward.Get(kParam2);
        p2.Set<int>(0, fParam2);
    }
    markers->AwardMarker(static_cast<FEMarkerManager::BasketType>(fBasketType), reward, false);
}
