/*
 * Places a racer on the start grid by trying three sources in turn and keeping the first that
 * succeeds. A start collection named by the racer's character wins; otherwise a road navigator
 * walks back from the marker; otherwise plain vector arithmetic lays out rows of two. Each source
 * writes the position and direction only once it can no longer fail, so a failed attempt leaves
 * nothing for the next one to undo. The race status and race database are read through global
 * pointers, and either may be null.
 */
#include "Gameplay/GStartGrid.hpp"

#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

namespace {

// Attribute of a racer's character: the collection it starts at.
const uint32_t kForceStartPosition = Attrib::StringToKeyConst("ForceStartPosition");

// Metres: the road grid's step back and to the side; the default grid's
// half spacing abreast and its rows.
constexpr float kNavStep = 4.0f;
constexpr float kNavSide = 3.0f;
constexpr float kDefaultSide = 6.0f;
constexpr float kDefaultRow = 8.0f;

// up x v, with up = (0, 1, 0).
UMath::Vector3 Side(const UMath::Vector3 &v) {
    // A heading of (0, 0, 1) gives (1, 0, 0); the result is level whatever the slope of v.
    return UMath::Vector3(v.z, 0.0f, -v.x);
}

} // namespace

bool GStartGrid::GetGrid(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                         const GMarker *marker) {
    return GetForced(index, position, direction, marker) || GetNav(index, position, direction, marker) ||
           GetDefault(index, position, direction, marker);
}

bool GStartGrid::GetForced(int index, UMath::Vector3 &position, UMath::Vector3 &direction, const GMarker *) {
    GRaceStatus *status = GRaceStatus::fObj;
    if (!status || index < 0 || status->GetNumRacers() <= index)
        return false;
    const GRacerInfo *racer = status->GetRacerInfo(index);
    const GCharacter *character = racer ? racer->GetGameCharacter() : nullptr;
    const auto *key =
        character ? static_cast<const uint32_t *>(character->GetAttributePointer(kForceStartPosition, 0))
                  : nullptr;
    // A zero key names no collection, so the next source gets its turn.
    if (!key || !*key)
        return false;
    const Attrib::Gen::gameplay start(*key);
    GRaceParameters::ExtractPosition(start, position);
    GRaceParameters::ExtractDirection(start, direction, 0.0f);
    return true;
}

bool GStartGrid::GetNav(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                        const GMarker *marker) {
    if (!marker)
        return false;
    // The navigator is aimed away from the marker's direction, so that advancing it moves down the
    // grid; its forward vector is negated again below to face the racer the right way.
    const UMath::Vector3 back(-marker->mDirection.x, -marker->mDirection.y, -marker->mDirection.z);
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.InitAtPoint(marker->mPosition, back, false, 1.0f);
    if (!nav.IsValid())
        return false;
    if (index > 0)
        nav.IncNavPosition(static_cast<float>(index) * kNavStep, back, 0.0f, false);
    const UMath::Vector3 &f = nav.GetForwardVector();
    direction = UMath::Vector3(-f.x, -f.y, -f.z);
    const UMath::Vector3 side = Side(direction);
    // Even indices take one side and odd ones the other: index 3 ends 12 m back along the road and
    // 3 m to the positive side.
    const float s = (index % 2 == 0) ? -kNavSide : kNavSide;
    const UMath::Vector3 &p = nav.GetPosition();
    position = UMath::Vector3(p.x + side.x * s, p.y + side.y * s, p.z + side.z * s);
    return true;
}

bool GStartGrid::GetDefault(int index, UMath::Vector3 &position, UMath::Vector3 &direction,
                            const GMarker *marker) {
    UMath::Vector3 base, heading;
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    const GRaceParameters *startup = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
    if (marker) {
        base = marker->mPosition;
        heading = marker->mDirection;
    } else if (race || startup) {
        const GRaceParameters *r = race ? race : startup;
        r->GetStartPosition(base);
        r->GetStartDirection(heading);
    } else {
        return false;
    }
    // For a unit heading, index 5 gives row 2 and the positive side: 16 m back and 6 m across. The
    // height stays that of the base point.
    const int row = index / 2;
    const float s = (index % 2 == 0) ? -kDefaultSide : kDefaultSide;
    const UMath::Vector3 side = Side(heading);
    const float back = static_cast<float>(row) * kDefaultRow;
    position = UMath::Vector3(base.x + s * side.x - back * heading.x, base.y,
                              base.z + s * side.z - back * heading.z);
    direction = heading;
    return true;
}
