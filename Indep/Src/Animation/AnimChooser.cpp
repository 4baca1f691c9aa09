/*
 * Decides which cut scene and camera track to play for a requested scene type. ChooseAnim receives
 * a type name and a scene name that may be the automatic flag; a given name is first checked
 * against the scenes that exist and becomes the flag if none fits. For the flag, and for some
 * types in any case, a scene comes from the attribute data: the Test methods filter the
 * collections, ChooseRandomScene picks among those that pass, and the class's "_default"
 * collection stands in when none does. An intro also leaves its linked countdown in members that a
 * later Countdown request reads, so the intro must be chosen first. The free functions at the end
 * answer questions about the local player from the race status.
 */
#include "Animation/AnimChooser.hpp"

#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/NIS.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/AttribSys/nis_data_arrest.hpp"
#include "Generated/AttribSys/nis_data_hub.hpp"
#include "Generated/AttribSys/nis_data_hub_challenge.hpp"
#include "Generated/AttribSys/nis_data_hub_pinkslip.hpp"
#include "Generated/AttribSys/nis_data_race_end.hpp"
#include "Generated/AttribSys/nis_data_race_start.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/Sim.hpp"

#include <cmath>
#include <cstring>
#include <strings.h>

int AnimCfg_DisableAnimations = 0;
int Tweak_CareerSafeMode = 0;
float ForcePursuitHeatLevel = 0.0f;

namespace {

// In the data this value matches every race variant, as kAnyOrganisation matches every
// organisation.
constexpr int kAnyRaceType = 11;
constexpr int kAnyOrganisation = 7;
constexpr unsigned int kHubTrackKind = 0x53C36D25u;
constexpr unsigned int kHubGameplayRef = 0xD5F6FDCCu;
constexpr unsigned int kGameplayOrganisation = 0xF77B36C2u;
const char kDefaultCollection[] = "_default";

// A name read from the data within the scene-name buffer, always terminated.
void CopyName(char *to, const char *from) {
    // A null name gives an empty string, and a longer one is cut to leave room for the terminator.
    const size_t n = from ? strnlen(from, CAnimChooser::kSceneNameSize - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = 0;
}

void Append(char *name, const char *suffix) {
    const size_t n = strnlen(name, CAnimChooser::kSceneNameSize - 1);
    const size_t m = std::strlen(suffix);
    // The suffix goes on whole, with its terminator, or not at all; a name too long for it stays
    // unchanged.
    if (n + m < static_cast<size_t>(CAnimChooser::kSceneNameSize)) {
        std::memcpy(name + n, suffix, m + 1);
    }
}

bool IsAutomatic(const char *name) {
    return std::strcmp(name, CAnimChooser::mAutomaticFlag) == 0;
}

const Attrib::Collection *DefaultOf(unsigned int classKey) {
    return Attrib::FindCollection(classKey, Attrib::StringToKey(kDefaultCollection));
}

const GRaceParameters *Race() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

int RaceVariant() {
    const GRaceParameters *race = Race();
    // Without a race the answer is -1, which TestRaceType turns into a refusal.
    return race ? static_cast<int>(GRaceParameters::GetRaceVariant(race->GetRaceType())) : -1;
}

GHub *CurrentHub() {
    return GTorquewayGame::CurrentHub();
}

bool HaveCareer() {
    return GTorquewayGame::mObj != nullptr;
}

int HubInt(const Attrib::Instance &hub, unsigned int key) {
    // Starts at 0, so the result is defined even if Get writes nothing.
    int value = 0;
    hub.Get(key).Get<int>(0, value);
    return value;
}

// The gameplay collection a custom hub refers to, null when none.
const Attrib::Collection *CustomHubGameplay(GHub *hub) {
    if (!hub || !hub->IsCustomHub())
        return nullptr;
    const unsigned int ref = static_cast<unsigned int>(HubInt(hub->GetGameplayObj(), kHubGameplayRef));
    return ref ? Attrib::FindCollection(Attrib::Gen::gameplay::ClassKey(), ref) : nullptr;
}

// Indexed by GetCustomHubOrganisation, whose results run from 0 to 6, so the order and length must
// stay in step with that switch. A value of 6071 gives 0 and so HubCrowd08; an unlisted value
// gives 4 and so HubCrowd03.
const char *const kCrowdScenes[7] = {"HubCrowd08", "HubCrowd07", "HubCrowd06", "HubCrowd05",
                                     "HubCrowd03", "HubCrowd02", "HubCrowd01"};

} // namespace

// Names are matched without regard to case, and null or an unknown name gives 0. The numbers must
// agree with the NIS constants in ChooseAnim's switch. ChooseAnim handles 1 to 16, so "Crowd" with
// 17 chooses nothing there.
int CAnimChooser::eTypeStringToEnum(const char *name) {
    static const struct {
        const char *mName;
        int mType;
    } kTypes[] = {
        {"Intro", 1},   {"Arrest", 2},         {"Outro", 3},         {"Moment", 5},
        {"PIP", 6},     {"UcapPIP", 7},        {"Ucap", 8},          {"Countdown", 9},
        {"Career", 10}, {"MomentDynamic", 11}, {"FinishCam", 12},    {"HUB", 13},
        {"Replay", 14}, {"HUB_Challenge", 15}, {"HUB_Pinkslip", 16}, {"Crowd", 17},
    };
    if (!name)
        return 0;
    for (const auto &t : kTypes)
        if (strcasecmp(t.mName, name) == 0)
            return t.mType;
    return 0;
}

int CAnimChooser::GetHubTrackKind() {
    GHub *hub = CurrentHub();
    if (!hub)
        return 0;
    // A custom hub's track kind comes from the gameplay collection it refers to; without such a
    // reference the hub's own object is read, as for other hubs.
    if (const Attrib::Collection *ref = CustomHubGameplay(hub))
        return HubInt(Attrib::Gen::gameplay(ref), kHubTrackKind);
    return HubInt(hub->GetGameplayObj(), kHubTrackKind);
}

int CAnimChooser::GetCustomHubOrganisation() {
    const Attrib::Collection *ref = HaveCareer() ? CustomHubGameplay(CurrentHub()) : nullptr;
    if (!ref)
        return 4;
    switch (HubInt(Attrib::Gen::gameplay(ref), kGameplayOrganisation)) {
    case 6071:
        return 0;
    case 6150:
        return 1;
    case 6080:
        return 2;
    case 6050:
        return 3;
    case 6010:
    case 6100:
    case 6140:
        return 5;
    case 6170:
        return 6;
    default:
        return 4;
    }
}

const char *CAnimChooser::GetCustomHubCrowdScene() {
    return kCrowdScenes[GetCustomHubOrganisation()];
}

// Rewrites the name in place. A scene that is missing is tried again with "SD" added, so "A"
// becomes "ASD" if only that one exists. If neither does, the name becomes the automatic flag,
// which callers test afterwards to choose from the data instead.
void CAnimChooser::DeterminePlatformScene(char *name) {
    bool found = TheAnimPlayer.DoesSceneExist(bStringHash(name));
    if (!found) {
        Append(name, "SD");
        found = TheAnimPlayer.DoesSceneExist(bStringHash(name));
    }
    // Safe mode replaces even a scene that was found, and skips the fallback to the automatic
    // flag.
    if (Tweak_CareerSafeMode) {
        CopyName(name, "INTRODEFAULT");
        found = true;
    }
    if (!found)
        CopyName(name, mAutomaticFlag);
}

void CAnimChooser::DetermineLinkedCountdown(const char *name) {
    // The camera stays -1 when no race-start entry carries this scene name.
    mLinkedCountdownCamera = -1;
    const Attrib::Class *c =
        Attrib::Database::sThis
            ? Attrib::Database::Get().GetClass(Attrib::Gen::nis_data_race_start::ClassKey())
            : nullptr;
    if (!c)
        return;
    for (Attrib::Key key = c->GetFirstCollection(); key; key = c->GetNextCollection(key)) {
        const Attrib::Gen::nis_data_race_start start(c->GetCollection(key));
        char scene[kSceneNameSize];
        if (!start.scene_name())
            continue;
        CopyName(scene, start.scene_name());
        if (strcasecmp(scene, name) == 0) {
            CopyName(mLinkedCountdown, scene);
            // The cast keeps the sign of a byte, so a stored 255 also reads as -1.
            mLinkedCountdownCamera = static_cast<signed char>(start.linked_countdown_camera());
            return;
        }
    }
}

bool CAnimChooser::NeedsAbbreviatedIntro() const {
    const int variant = RaceVariant();
    if (variant != GRace::kRaceVariant_Drag && variant != GRace::kRaceVariant_Drag_Wheelie &&
        variant != GRace::kRaceVariant_Drift_Solo)
        return false;
    // Only drag and solo drift races get this far, and of those only a heat other than 0 takes the
    // short intro.
    GEvent *event = GEvent::Get();
    return event && event->GetCurrentHeat() != 0;
}

const Attrib::Collection *CAnimChooser::ChooseRandomScene(unsigned int classKey, int draws, Test test) {
    return ChooseRandomScene(classKey, draws, test, bRandom(0.99f));
}

// Goes round the class's collections, counting those that pass, until the count exceeds the
// target. With random 0.8 and 8 draws the target is 6; if A, B and C pass, the seventh pass falls
// on A in the third round. Over targets 0 to 7, A and B come up three times each and C twice, so
// order and draws shape the odds. With 1 draw and a random number below 1, the first passing
// collection is taken.
const Attrib::Collection *CAnimChooser::ChooseRandomScene(unsigned int classKey, int draws, Test test,
                                                          float random) {
    const Attrib::Class *c = Attrib::Database::sThis ? Attrib::Database::Get().GetClass(classKey) : nullptr;
    if (!c || draws < 1)
        return nullptr;
    const int target = static_cast<int>(random * static_cast<float>(draws));
    int count = 0;
    for (;;) {
        const int before = count;
        for (Attrib::Key key = c->GetFirstCollection(); key; key = c->GetNextCollection(key)) {
            const Attrib::Collection *collection = c->GetCollection(key);
            if (!collection || !(this->*test)(collection))
                continue;
            if (++count > target)
                return collection;
        }
        // A whole round without a pass means no later round would find one either, so this ends
        // the endless loop.
        if (count == before)
            return nullptr;
    }
}

int CAnimChooser::ChooseCameraTrack(unsigned int sceneHash) {
    const AnimSceneLoadInfo *info =
        TheAnimDirectory ? TheAnimDirectory->GetSceneLoadInfoByHash(sceneHash) : nullptr;
    const int n = TheICEManager.GetNumberOfAvailableCameras(info ? info->mICEContext : 0, sceneHash);
    // With 3 cameras a draw of 0.5 gives 1.5 and so track 1; with none the result is 0.
    return static_cast<int>(bRandom(0.99f) * static_cast<float>(n));
}

int CAnimChooser::ChooseSafeCameraTrack(unsigned int sceneHash) {
    const AnimSceneLoadInfo *info =
        TheAnimDirectory ? TheAnimDirectory->GetSceneLoadInfoByHash(sceneHash) : nullptr;
    const int n = TheICEManager.GetNumberOfAvailableCameras(info ? info->mICEContext : 0, sceneHash);
    if (n <= 0)
        return 0;
    // Takes the lowest track that does not violate the topology. If they all do, the last one is
    // used, so a scene with cameras still gets a valid index.
    for (int i = 0; i < n; ++i)
        if (!TheICEManager.IsNisCameraViolatingTopology(sceneHash, i))
            return i;
    return n - 1;
}

// ---- tests ----

bool CAnimChooser::TestSceneName(const char *name) {
    if (!name)
        return false;
    char scene[kSceneNameSize];
    CopyName(scene, name);
    // Names containing "DEFAULT" in capitals are refused, so a random draw cannot return them. The
    // name must also be known to the directory, which makes every scene fail while there is none.
    return scene[0] && !std::strstr(scene, "DEFAULT") && TheAnimDirectory &&
           TheAnimDirectory->DoesNISExist(scene);
}

bool CAnimChooser::TestRaceType(int value) {
    int variant = RaceVariant();
    // Comes before the comparison, so even an entry for any race type fails without a race.
    if (variant < 0)
        return false;
    // With two or more users, solo drift counts as tandem drift, and sector shootout and time
    // attack count as top speed. Entries listed for the replaced variants then no longer match.
    if (Sim::GetNumUsers() >= 2) {
        if (variant == GRace::kRaceVariant_Drift_Solo)
            variant = GRace::kRaceVariant_Drift_Tandem;
        else if (variant == GRace::kRaceVariant_SectorShootout || variant == GRace::kRaceVariant_TimeAttack)
            variant = GRace::kRaceVariant_TopSpeed;
    }
    return value == variant || value == kAnyRaceType;
}

bool CAnimChooser::TestCarNumber(int category) {
    int n = GRaceStatus::Exists() ? GRaceStatus::Get().GetNumVisibleRacers() : 0;
    GHub *hub = HaveCareer() ? CurrentHub() : nullptr;
    if (hub) {
        const int org = hub->IsCustomHub() ? GetCustomHubOrganisation() : hub->GetOrgBody();
        const int v = RaceVariant();
        // For organisations 5 and 6, two cars in these variants count as three. Category 1,
        // exactly two cars, then fails and category 2, three to six, passes.
        if ((org == 5 || org == 6) && n == 2 &&
            (v == GRace::kRaceVariant_SpeedChallenge || v == GRace::kRaceVariant_TopSpeed ||
             v == GRace::kRaceVariant_Circuit || v == GRace::kRaceVariant_SectorShootout ||
             v == GRace::kRaceVariant_TimeAttack))
            n = 3;
    }
    // The argument is a category, not a number of cars. Categories overlap: four cars satisfy both
    // 2 and 3, and 5 accepts any number, even 0 when there is no race.
    switch (category) {
    case 0:
        return n == 1;
    case 1:
        return n == 2;
    case 2:
        return n >= 3 && n <= 6;
    case 3:
        return n == 4;
    case 4:
        return n >= 7 && n <= 12;
    case 5:
        return true;
    default:
        return false;
    }
}

bool CAnimChooser::TestOrganisation(int value) {
    // Without a career the answer is false even for the value that matches any organisation, while
    // a career without a current hub accepts everything. TestTrackStyle follows the same pattern.
    if (!HaveCareer())
        return false;
    GHub *hub = CurrentHub();
    if (!hub)
        return true;
    const int org = hub->IsCustomHub() ? GetCustomHubOrganisation() : hub->GetOrgBody();
    return value == org || value == kAnyOrganisation;
}

bool CAnimChooser::TestTrackStyle(int style) {
    if (!HaveCareer())
        return false;
    if (!CurrentHub())
        return true;
    const int kind = GetHubTrackKind();
    // Styles 0 and 1 stand for track kinds 1 and 2, and style 2 accepts either or neither.
    switch (style) {
    case 0:
        return kind == 1;
    case 1:
        return kind == 2;
    case 2:
        return true;
    default:
        return false;
    }
}

// All conditions must hold, but one match is enough within the race type and organisation lists;
// an empty list refuses the entry. As the organisation and style tests need a career, no intro can
// be drawn outside one, and ChooseAnim then uses the default collection.
bool CAnimChooser::TestIntro(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_race_start s(collection);
    if (!s.enabled() || !TestSceneName(s.scene_name()) || !TestCarNumber(s.max_num_cars()))
        return false;
    bool raceType = false;
    for (unsigned int i = 0; i < s.Num_race_type() && !raceType; ++i)
        raceType = TestRaceType(s.race_type(i));
    bool org = false;
    for (unsigned int i = 0; i < s.Num_org() && !org; ++i)
        org = TestOrganisation(s.org(i));
    return raceType && org && TestTrackStyle(s.style());
}

bool CAnimChooser::TestFinish(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_race_end s(collection);
    if (!s.enabled() || !TestSceneName(s.scene_name()))
        return false;
    bool raceType = false;
    for (unsigned int i = 0; i < s.Num_race_type() && !raceType; ++i)
        raceType = TestRaceType(s.race_type(i));
    // The entry's win value has to equal the outcome, so scenes for a win and for a loss are
    // separate entries.
    return raceType && s.win() == (PlayerWon() ? 1 : 0);
}

bool CAnimChooser::TestArrest(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_arrest s(collection);
    if (!TestSceneName(s.scene_name()))
        return false;
    int heat = GetPursuitHeatLevel();
    // Levels above 10 share the scenes of level 10. A heat of 12.7 is truncated to 12 and then
    // becomes 10; a heat of 3.7 matches only entries that list 3.
    if (heat > 10)
        heat = 10;
    for (unsigned int i = 0; i < s.Num_heat_level(); ++i)
        if (s.heat_level(i) == heat)
            return true;
    return false;
}

bool CAnimChooser::TestHub(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_hub s(collection);
    return s.enabled() && TestSceneName(s.scene_name());
}

bool CAnimChooser::TestChallenge(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_hub_challenge s(collection);
    return s.enabled() && TestSceneName(s.scene_name());
}

bool CAnimChooser::TestPinkslip(const Attrib::Collection *collection) {
    const Attrib::Gen::nis_data_hub_pinkslip s(collection);
    return s.enabled() && TestSceneName(s.scene_name());
}

int CAnimChooser::GetPursuitHeatLevel() {
    // A nonzero override wins over the vehicles. Otherwise the first player vehicle with an
    // IPerpetrator interface decides, and with none the level is 0.
    if (ForcePursuitHeatLevel != 0.0f)
        return static_cast<int>(ForcePursuitHeatLevel);
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_PLAYERS)) {
        ISimable *simable = vehicle->GetSimable();
        if (IPerpetrator *perp = simable ? simable->QueryInterface<IPerpetrator>() : nullptr)
            return static_cast<int>(perp->GetHeat());
    }
    return 0;
}

// ---- choosing ----

void CAnimChooser::ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack) {
    if (!sceneName)
        return;
    // Ends the caller's buffer before anything reads it as a string; it must be kSceneNameSize
    // characters long.
    sceneName[kSceneNameSize - 1] = 0;
    const int type = eTypeStringToEnum(typeName);
    GHub *hub = HaveCareer() ? CurrentHub() : nullptr;
    const bool customHub = hub && hub->IsCustomHub();
    // A requested scene that does not exist comes back as the automatic flag, so the cases below
    // treat it as if none had been asked for.
    if (!IsAutomatic(sceneName))
        DeterminePlatformScene(sceneName);
    if (!AnimCfg_DisableAnimations && type >= 1 && type <= 16) {
        switch (type) {
        case NIS::Intro: {
            // A custom hub discards the requested intro, which leaves the choice to the debug
            // override, practice mode or the data.
            if (customHub)
                CopyName(sceneName, mAutomaticFlag);
            if (IsAutomatic(sceneName) && mDebugOverrideNIS[0]) {
                CopyName(sceneName, mDebugOverrideNIS);
                DeterminePlatformScene(sceneName);
                cameraTrack = 0;
            }
            // Practice mode is checked after the override and replaces whatever name stands there.
            // If the practice scene is missing too, the name turns into the flag and the intro is
            // drawn from the data.
            const GRaceParameters *race = Race();
            if (race && race->GetIsPracticeMode()) {
                CopyName(sceneName, "PracticeGeneric");
                const int v = RaceVariant();
                if (hub && (v == GRace::kRaceVariant_Drag || v == GRace::kRaceVariant_Drag_Wheelie) &&
                    GetHubTrackKind() == 2)
                    CopyName(sceneName, "PracticeDrag");
                DeterminePlatformScene(sceneName);
            }
            if (!IsAutomatic(sceneName)) {
                // The short form is the same name with "2" added, so "A" becomes "A2", and it is
                // used only if the directory has it.
                if (NeedsAbbreviatedIntro()) {
                    char shorter[kSceneNameSize];
                    CopyName(shorter, sceneName);
                    Append(shorter, "2");
                    if (TestSceneName(shorter))
                        CopyName(sceneName, shorter);
                }
                DetermineLinkedCountdown(sceneName);
            } else {
                const unsigned int key = Attrib::Gen::nis_data_race_start::ClassKey();
                const Attrib::Collection *drawn = ChooseRandomScene(key, 8, &CAnimChooser::TestIntro);
                // When nothing passes, the class's default entry is used with its name as it
                // stands; the platform and short forms are tried only for a drawn scene.
                const Attrib::Collection *chosen = drawn ? drawn : DefaultOf(key);
                const Attrib::Gen::nis_data_race_start s(chosen);
                CopyName(sceneName, s.scene_name());
                if (drawn) {
                    DeterminePlatformScene(sceneName);
                    if (NeedsAbbreviatedIntro()) {
                        char shorter[kSceneNameSize];
                        CopyName(shorter, sceneName);
                        Append(shorter, "2");
                        if (TestSceneName(shorter))
                            CopyName(sceneName, shorter);
                    }
                }
                cameraTrack = static_cast<signed char>(s.scene_camera());
                // Copied from the entry rather than from sceneName, so a change to the "SD" or "2"
                // form above does not reach the countdown.
                CopyName(mLinkedCountdown, s.scene_name());
                mLinkedCountdownCamera = static_cast<signed char>(s.linked_countdown_camera());
            }
            break;
        }
        case NIS::Arrest: {
            const unsigned int key = Attrib::Gen::nis_data_arrest::ClassKey();
            // An arrest is drawn from the data even if the caller named a scene.
            const Attrib::Collection *drawn = ChooseRandomScene(key, 3, &CAnimChooser::TestArrest);
            CopyName(sceneName, Attrib::Gen::nis_data_arrest(drawn ? drawn : DefaultOf(key)).scene_name());
            // The track depends on the scene's hash, so the name has to be final before this call;
            // the cases below keep the same order.
            cameraTrack = ChooseCameraTrack(bStringHash(sceneName));
            break;
        }
        case NIS::Countdown:
            if (IsAutomatic(sceneName)) {
                // Uses what the last intro left behind. A scene named by the caller keeps the
                // caller's camera track.
                CopyName(sceneName, mLinkedCountdown);
                cameraTrack = mLinkedCountdownCamera;
            }
            break;
        case NIS::FinishCam:
            // A finish scene named by the caller is kept along with its camera track; only the
            // automatic flag leads to a draw.
            if (IsAutomatic(sceneName)) {
                const unsigned int key = Attrib::Gen::nis_data_race_end::ClassKey();
                const Attrib::Collection *drawn = ChooseRandomScene(key, 1, &CAnimChooser::TestFinish);
                CopyName(sceneName,
                         Attrib::Gen::nis_data_race_end(drawn ? drawn : DefaultOf(key)).scene_name());
                cameraTrack = ChooseSafeCameraTrack(bStringHash(sceneName));
            }
            break;
        case NIS::HUB: {
            // A custom hub's crowd scene replaces the request, but still has to pass the lookup
            // below.
            if (customHub) {
                CopyName(sceneName, GetCustomHubCrowdScene());
                DeterminePlatformScene(sceneName);
            }
            const unsigned int key = Attrib::Gen::nis_data_hub::ClassKey();
            const Attrib::Class *c =
                Attrib::Database::sThis ? Attrib::Database::Get().GetClass(key) : nullptr;
            const Attrib::Collection *found = nullptr;
            for (Attrib::Key k = c ? c->GetFirstCollection() : 0; k && !found; k = c->GetNextCollection(k)) {
                const Attrib::Collection *collection = c->GetCollection(k);
                const Attrib::Gen::nis_data_hub h(collection);
                char scene[kSceneNameSize];
                CopyName(scene, h.scene_name());
                // The name must equal an enabled entry's name exactly, including case. If none
                // does, including when the class is absent, the default hub scene is used.
                if (h.scene_name() && std::strcmp(scene, sceneName) == 0 && TestHub(collection))
                    found = collection;
            }
            if (!found)
                CopyName(sceneName, Attrib::Gen::nis_data_hub(DefaultOf(key)).scene_name());
            cameraTrack = ChooseCameraTrack(bStringHash(sceneName));
            break;
        }
        case NIS::HUB_Challenge:
        case NIS::HUB_Pinkslip: {
            const unsigned int challenge = Attrib::Gen::nis_data_hub_challenge::ClassKey();
            const Attrib::Collection *drawn =
                type == NIS::HUB_Challenge ? ChooseRandomScene(challenge, 1, &CAnimChooser::TestChallenge)
                                           : ChooseRandomScene(Attrib::Gen::nis_data_hub_pinkslip::ClassKey(),
                                                               1, &CAnimChooser::TestPinkslip);
            // Pinkslip scenes fall back on the challenge class's default too.
            CopyName(sceneName, drawn
                                    ? Attrib::Gen::nis_data_hub_challenge(drawn).scene_name()
                                    : Attrib::Gen::nis_data_hub_challenge(DefaultOf(challenge)).scene_name());
            cameraTrack = ChooseCameraTrack(bStringHash(sceneName));
            break;
        }
        default:
            break;
        }
    }
    // Runs for every type, and also when animations are disabled: a scene the directory does not
    // know ends with track -1, whatever was chosen above.
    if (!TheAnimDirectory || !TheAnimDirectory->DoesNISExist(sceneName))
        cameraTrack = -1;
}

bool CAnimChooser::PlayerWon() {
    // Starting at 1 means the player counts as the winner if GetInt leaves the value untouched.
    int position = 1;
    gTheDALManager.GetInt(DAL_RACER_POSITION, position, 0, -1, -1);
    return position == 1;
}

unsigned int AnimChooser_GetPlayersGroup() {
    if (!GRaceStatus::Exists())
        return 0;
    GRaceStatus &race = GRaceStatus::Get();
    // The first local player in racer order decides; 0 is returned when there is none.
    for (int i = 0; i < race.GetNumRacers(); ++i)
        if (GRacerInfo *r = race.GetRacerInfo(i); r && r->GetIsLocalPlayer())
            return r->mStats.mLocal.mRacerGroup;
    return 0;
}

bool AnimChooser_IsPlayerOnRightSide() {
    if (!GRaceStatus::Exists())
        return false;
    GRaceStatus &race = GRaceStatus::Get();
    bool havePlayer = false, haveOther = false;
    UMath::Vector3 axis{}, player{}, other{};
    for (int i = 0; i < race.GetNumRacers(); ++i) {
        GRacerInfo *r = race.GetRacerInfo(i);
        ISimable *s = r ? r->GetSimable() : nullptr;
        if (!s)
            continue;
        UMath::Matrix4 m;
        // The player's first matrix row serves as the side axis and the fourth as the position.
        if (r->GetIsLocalRacer() && r->GetIsLocalPlayer()) {
            s->GetTransform(m);
            axis = UMath::Vector3(m.v0.x, m.v0.y, m.v0.z);
            player = UMath::Vector3(m.v3.x, m.v3.y, m.v3.z);
            havePlayer = true;
        } else if (r->GetOpponent() && !r->GetOpponent()->IsHidden()) {
            s->GetTransform(m);
            // Each visible opponent overwrites the one before, so with several the last in racer
            // order is compared.
            other = UMath::Vector3(m.v3.x, m.v3.y, m.v3.z);
            haveOther = true;
        }
    }
    if (!havePlayer || !haveOther)
        return false;
    const float dx = other.x - player.x, dy = other.y - player.y, dz = other.z - player.z;
    const float len2 = dx * dx + dy * dy + dz * dz;
    // Cars closer than about 0.32 units give no usable direction, and the test also keeps the
    // division below away from zero.
    if (!(len2 > 0.1f))
        return false;
    const float len = std::sqrt(len2);
    // The sign tells the side: true when the opponent lies against the player's axis. With axis
    // (1, 0, 0) and an opponent at (-3, 0, 4) from the player, the length is 5 and the result
    // -0.6, so true.
    return (axis.x * dx + axis.y * dy + axis.z * dz) / len < 0.0f;
}

bool AnimChooser_IsPlayerFrontWheelDrive() {
    if (!GRaceStatus::Exists())
        return false;
    GRaceStatus &race = GRaceStatus::Get();
    for (int i = 0; i < race.GetNumRacers(); ++i) {
        GRacerInfo *r = race.GetRacerInfo(i);
        ISimable *s = r && r->GetIsLocalRacer() && r->GetIsLocalPlayer() ? r->GetSimable() : nullptr;
        IVehicle *vehicle = s ? s->QueryInterface<IVehicle>() : nullptr;
        if (!vehicle)
            continue;
        const Attrib::Gen::vehicle attributes(vehicle->GetVehicleAttributes().vehicle(0));
        // Only a split of exactly 1.0 counts, so 0.9 gives false. The first local player with a
        // vehicle decides.
        return attributes.TORQUE_SPLIT() == 1.0f;
    }
    return false;
}
