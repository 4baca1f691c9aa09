/*
 * Fills the text flashed over the scenes before and after a race and starts the scripts that show
 * it. Init runs from the constructor, gathers the local players, the race variant and the first
 * player's racer record, then calls one setup method chosen by the static mCurrentState. That
 * state must therefore be set before the screen is made. The setup methods read the gathered
 * members and return early, showing nothing or less, when something they need is missing.
 */
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"

FENISFlasher *FENISFlasher::sInstance = nullptr;
int FENISFlasher::mCurrentState = 0;
bool FENISFlasher::mPackageIsLoading = false;

namespace {

// Null at any link, be it the racer, its simable or the vehicle interface, gives null, so callers
// need one test.
IVehicle *VehicleOf(const GRacerInfo *racer) {
    ISimable *simable = racer ? racer->GetSimable() : nullptr;
    return simable ? simable->QueryInterface<IVehicle>() : nullptr;
}

constexpr unsigned int kShow = 0x001CA7C0u;
constexpr unsigned int kHide = 0x0016A259u;

// The fallback also wins when the read fails after changing v.
int DalInt(int id, int fallback) {
    int v = fallback;
    return gTheDALManager.GetInt(id, v, -1, -1, -1) ? v : fallback;
}

void Time(char *out, int size, float seconds, int flags) {
    Timer t;
    t.SetTime(seconds);
    t.PrintToString(out, size, flags);
}

} // namespace

FENISFlasher::FENISFlasher(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    Init();
}

FENISFlasher::~FENISFlasher() {
    if (sInstance == this)
        sInstance = nullptr;
}

// The fixed name is used while the screen has no package name of its own.
const char *FENISFlasher::Package() const {
    return GetPackageName() ? GetPackageName() : "HUD_NISflashers.fng";
}

const char *FENISFlasher::GetShortCarName(IVehicle *vehicle) {
    return DALRacerCommands::PreRaceMatchupInfo::GetShortCarName(vehicle);
}

float FENISFlasher::GetHorsepower(IVehicle *vehicle, BluePrintType blueprint) {
    (void)blueprint;
    return DALRacerCommands::PreRaceMatchupInfo::GetHorsePower(vehicle);
}

// Each upper bound belongs to its band: a boost of 0.33 still gets the first text, 0.5 the second,
// 0.95 the third and 0.96 the fourth. The result is the hash of a localized string.
unsigned int FENISFlasher::LaunchGrade(float boost) {
    if (boost <= 0.33f)
        return 0x363765D5u;
    if (boost <= 0.66f)
        return 0x362ECC16u;
    if (boost <= 0.95f)
        return 0x02B6ADFEu;
    return 0x5EBBB153u;
}

void FENISFlasher::Init() {
    if (SkipFE) {
        // The loading flag is cleared on this path as well, or it would stay set when the front
        // end is skipped.
        mPackageIsLoading = false;
        return;
    }
    mIsSplitScreen = DalInt(INT_EVENT_IS_SPLITSCREEN, 0) > 0;
    mPlayer1 = IPlayer::First(PLAYER_LOCAL);
    mPlayer2 = nullptr;
    if (mIsSplitScreen && mPlayer1) {
        // Player 2 is the entry right after player 1 in the local list. Writing the test as i + 1
        // < size avoids the wrap that size - 1 would give on an empty unsigned count.
        const auto &players = IPlayer::GetList(PLAYER_LOCAL);
        for (size_t i = 0; i + 1 < players.size(); ++i)
            if (players[i] == mPlayer1)
                mPlayer2 = players[i + 1];
    }
    GRaceStatus *status = GRaceStatus::fObj;
    if (status && status->GetRaceParameters())
        mRaceVariant = GRaceParameters::GetRaceVariant(status->GetRaceParameters()->GetRaceType());
    // The racer record is found through the player's simable. Without one mRacerInfo is not
    // assigned here, which is why the setup methods test it.
    ISimable *simable = mPlayer1 ? mPlayer1->GetSimable() : nullptr;
    if (simable && status) {
        mRacerInfo = status->GetRacerInfo(simable);
        mRacerIndex = mRacerInfo ? mRacerInfo->GetIndex() : -1;
    }
    // Everything above must be ready by now, as the setup methods take it from the members.
    switch (mCurrentState) {
    case ePreStagingNIS:
        SetupPreStaging();
        break;
    case ePostStagingNIS:
        SetupPostStaging();
        break;
    case eIntroNIS:
        SetupIntro();
        break;
    case eOutroNIS:
        SetupOutro();
        break;
    case eCrashNIS:
        SetupCrash();
        break;
    default:
        break;
    }
    mPackageIsLoading = false;
}

// Hides the matchup group that SetupMatchup shows, then starts the staging group, with a second
// one for split screen.
void FENISFlasher::SetupPreStaging() {
    const char *pkg = Package();
    FE::Object::SetScript(pkg, 0xD8B7C751u, kHide, true);
    FE::Object::SetScript(pkg, 0x14FEB79Eu, kShow, true);
    if (mIsSplitScreen)
        FE::Object::SetScript(pkg, FEHashUpper("PRE_STAGING_GROUP_P2"), kShow, true);
}

// Turns each local player's drag boost into a launch grade. Without a chassis for player 1 nothing
// is changed, not even for player 2.
void FENISFlasher::SetupPostStaging() {
    const char *pkg = Package();
    auto chassis = [](IPlayer *player) -> IChassis * {
        ISimable *s = player ? player->GetSimable() : nullptr;
        return s ? s->QueryInterface<IChassis>() : nullptr;
    };
    IChassis *first = chassis(mPlayer1);
    if (!first)
        return;
    const unsigned int grade = LaunchGrade(first->GetDragBoost());
    const unsigned int p2 = FEHashUpper("POST_STAGING_P2"), p2b = FEHashUpper("POST_STAGING_2P2");
    // With one player the grade goes to the main pair of texts, and the P2 pair is hidden so that
    // no old grade shows.
    if (!mIsSplitScreen) {
        FE::String::SetLanguageHash(pkg, 0x16CDA551u, grade);
        FE::String::SetLanguageHash(pkg, 0x00CC4A01u, grade);
        FE::Object::SetScript(pkg, 0x16CDA551u, kShow, true);
        FE::Object::SetInvisible(pkg, p2);
        FE::Object::SetInvisible(pkg, p2b);
        FE::Object::SetScript(pkg, p2, kHide, true);
        return;
    }
    // In split screen the pairs are the other way round: player 1's grade goes to the P2 texts and
    // player 2's to the main pair.
    FE::String::SetLanguageHash(pkg, p2, grade);
    FE::String::SetLanguageHash(pkg, p2b, grade);
    FE::Object::SetScript(pkg, p2, kShow, true);
    if (IChassis *second = chassis(mPlayer2)) {
        const unsigned int g = LaunchGrade(second->GetDragBoost());
        FE::String::SetLanguageHash(pkg, 0x16CDA551u, g);
        FE::String::SetLanguageHash(pkg, 0x00CC4A01u, g);
        FE::Object::SetScript(pkg, 0x16CDA551u, kShow, true);
    }
}

// Grid numbers pair up from 0: 0 with 1, 2 with 3. So 2 gives 3 and 3 gives 2, and a negative grid
// gives -1 for no partner.
int FENISFlasher::PartnerGrid(int grid) {
    if (grid < 0)
        return -1;
    return grid % 2 ? grid - 1 : grid + 1;
}

// Shows the two cars of a drag pairing side by side. The rival is the racer whose grid number is
// this one's partner. All lookups come before the show script at the end, so a missing racer,
// vehicle or hub leaves the group unshown.
void FENISFlasher::SetupMatchup(int heat) {
    const char *pkg = Package();
    GRaceStatus *status = GRaceStatus::fObj;
    if (!status || !mRacerInfo || !mRacerInfo->GetOpponent())
        return;
    const int grid = mRacerInfo->GetOpponent()->GetGridNumber();
    const int partner = PartnerGrid(grid);
    if (partner < 0)
        return;
    GRacerInfo *other = nullptr;
    // The loop ends at the first match, since a found racer makes its condition false.
    for (int i = 0; i < status->GetNumRacers() && !other; ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        if (r && r != mRacerInfo && r->GetOpponent() && r->GetOpponent()->GetGridNumber() == partner)
            other = r;
    }
    IVehicle *mine = VehicleOf(mRacerInfo);
    IVehicle *theirs = VehicleOf(other);
    auto ready = [](IVehicle *v) {
        return v && v->GetVehicleAttributes().GetCollection() && v->GetSimable() &&
               v->GetSimable()->QueryInterface<IEngine>();
    };
    // This also proves that other is not null, because VehicleOf gives null for a null racer; the
    // name lookup further down relies on it.
    if (!ready(mine) || !ready(theirs))
        return;
    const float myPower = GetHorsepower(mine, BLUEPRINT_DRAG);
    float theirPower = GetHorsepower(theirs, BLUEPRINT_DRAG);
    char text[96];
    // Heats count from 0 in the database and from 1 on screen.
    FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0xF497AA7Au), heat + 1);
    FE::String::Printf(pkg, 0x781247BFu, "{0:s}", text);
    const GHub *hub =
        GTorquewayGame::mObj
            ? GTorquewayGame::mObj->GetHub(static_cast<uint32_t>(DalInt(INT_CURRENT_HUB_FROM_ATTRIB, 0)))
            : nullptr;
    if (!hub)
        return;
    // In a challenge everyone drives the player's car.
    if (hub->IsChallenge())
        theirPower = myPower;
    const auto *lanes =
        static_cast<const int32_t *>(hub->GetGameplayObj().GetAttributePointer(kHubLaneOrder, 0));
    // A hub without the lane attribute counts as lane order 0.
    const bool opponentLeft = OpponentOnLeft(grid, lanes ? *lanes : 0);
    const char *format = Localize::GetLocalizedString(0x7AF91F86u);
    char myCar[96], theirCar[96];
    // The cast drops the fraction: 349.8 horsepower is shown as 349.
    FE::String::LocSNPrintf(myCar, sizeof(myCar), format, GetShortCarName(mine), static_cast<int>(myPower));
    FE::String::LocSNPrintf(theirCar, sizeof(theirCar), format, GetShortCarName(theirs),
                            static_cast<int>(theirPower));
    const char *myName = mRacerInfo->GetName() ? mRacerInfo->GetName() : "";
    const char *theirName = other->GetName() ? other->GetName() : "";
    // One flag drives all four texts, so a name and its car stay on the same side.
    FE::String::Printf(pkg, 0xEA05E05Eu, "{0:s}", opponentLeft ? theirName : myName);
    FE::String::Printf(pkg, 0xEA05E05Fu, "{0:s}", opponentLeft ? myName : theirName);
    FE::String::Printf(pkg, 0xB1B0EBE8u, "{0:s}", opponentLeft ? theirCar : myCar);
    FE::String::Printf(pkg, 0xB1B0EBE9u, "{0:s}", opponentLeft ? myCar : theirCar);
    FE::Object::SetScript(pkg, 0xD8B7C751u, kShow, true);
}

void FENISFlasher::SetupIntro() {
    const char *pkg = Package();
    GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *race = status ? status->GetRaceParameters() : nullptr;
    // No intro text for practice, split screen, a race with a king present, a D-Day race or a
    // variant outside 1 to 9. The manager pointer is tested before the king is asked for, and race
    // before it is read.
    if (DalInt(INT_EVENT_IS_PRACTICE_RACE, 0) != 0 || mIsSplitScreen || !GOpponentManager::sOpponentManager ||
        GOpponentManager::IsKingPresent() || !race || race->GetIsDDayRace() || mRaceVariant < 1 ||
        mRaceVariant > 9)
        return;
    IVehicle *vehicle = mRacerInfo ? VehicleOf(mRacerInfo) : nullptr;
    char text[96], time[32];
    switch (mRaceVariant) {
    case 1:
    case 2:
    case 3:
    case 5: {
        // A non-null vehicle implies a non-null mRacerInfo, so testing the vehicle first makes the
        // opponent lookup valid.
        if (!vehicle || !mRacerInfo->GetOpponent())
            return;
        const float power =
            GetHorsepower(vehicle, mRaceVariant <= 2 ? BLUEPRINT_SPEED_CHALLENGE : BLUEPRINT_GRIP);
        Time(time, sizeof(time), mRacerInfo->GetOpponent()->GetDynamicTargetTime(), 0);
        // Variant 5 has its own label for the target; 1, 2 and 3 share the other, which variant 6
        // uses too.
        FE::String::SetLanguageHash(pkg, 0x0F43F2B5u, mRaceVariant == 5 ? 0xD83162D0u : 0xF545B4D4u);
        FE::String::Printf(pkg, 0x3EA75443u, "{0:s}", time);
        FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0x7AF91F86u),
                                GetShortCarName(vehicle), static_cast<int>(power));
        FE::String::Printf(pkg, 0xD90346EDu, "{0:s}", text);
        FE::String::Printf(pkg, 0xEA05E060u, "{0:s}", mRacerInfo->GetName() ? mRacerInfo->GetName() : "");
        FE::Object::SetScript(pkg, 0xE5C6EC02u, kShow, true);
        break;
    }
    case 6:
    case 7:
        // SetupMatchup may return early, but the steps below for variants 6 and 7 still run.
        SetupMatchup(DalInt(INT_EVENT_CURRENT_HEAT, 0));
        if (mRaceVariant == 7) {
            // Variant 7 hides this object and returns, while variant 6 goes on to fill in a target
            // time.
            FE::Object::SetInvisible(pkg, 0xF88F4F54u);
            return;
        }
        if (mRacerInfo && mRacerInfo->GetOpponent()) {
            Time(time, sizeof(time), mRacerInfo->GetOpponent()->GetDynamicTargetTime(), 0);
            FE::String::Printf(pkg, 0x96792F84u, "{0:s}", time);
            FE::String::SetLanguageHash(pkg, 0x94B51F10u, 0xF545B4D4u);
        }
        break;
    // Given the range test above, this is reached by variants 4, 8 and 9. They show the heat and
    // the racer's name but no target: heat 1 of 3 in the database passes 2 and 3 to the text.
    default: {
        const int heat = DalInt(INT_EVENT_CURRENT_HEAT, 0), heats = DalInt(INT_NUM_HEATS, 1);
        if (!vehicle)
            return;
        FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0x35A66EB8u), heat + 1,
                                heats);
        FE::String::Printf(pkg, 0xD90346EDu, "{0:s}", text);
        FE::String::Printf(pkg, 0xEA05E060u, "{0:s}", mRacerInfo->GetName() ? mRacerInfo->GetName() : "");
        // The target label and time are blanked, as this case shares its group with the variants
        // that have a target.
        FE::String::Printf(pkg, 0x0F43F2B5u, "{0:s}", "");
        FE::String::Printf(pkg, 0x3EA75443u, "{0:s}", "");
        FE::Object::SetScript(pkg, 0x75C56F66u, kHide, true);
        FE::Object::SetScript(pkg, 0x75C56F65u, FEHashUpper("NO TARGET"), true);
        FE::Object::SetScript(pkg, 0x75C56F7Fu, FEHashUpper("NO TARGET"), true);
        FE::Object::SetScript(pkg, 0xE5C6EC02u, kShow, true);
        break;
    }
    }
}

void FENISFlasher::SetupOutro() {
    const char *pkg = Package();
    if (DalInt(INT_EVENT_IS_PRACTICE_RACE, 0) != 0 || mIsSplitScreen || !mRacerInfo)
        return;
    // A totalled car gets the crash text in place of a result. Variant 9 is excepted and falls to
    // the default case, which shows nothing.
    if (mRacerInfo->IsFinishReason(GRacerInfo::kReason_Totalled) && mRaceVariant != 9) {
        SetupCrash();
        return;
    }
    char text[32];
    switch (mRaceVariant) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const int ranking = mRacerInfo->GetRanking();
        // First place has its own group and needs no number; the other places share one group.
        if (ranking == 1) {
            FE::String::SetLanguageHash(pkg, 0x2BD9F6BDu, 0xE4EFD789u);
            FE::Object::SetScript(pkg, 0x0A0159BCu, kShow, true);
            break;
        }
        // Second and third have their own ordinal strings, and any other ranking uses the general
        // one. The number is passed to all three.
        const unsigned int ordinal = ranking == 2 ? 0xE8ECBF9Au : (ranking == 3 ? 0xE8ECC01Eu : 0xE8ECC064u);
        FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(ordinal), ranking);
        FE::String::SetLanguageHash(pkg, 0xD4293449u, 0x4AB13665u);
        FE::String::Printf(pkg, 0x037D49E4u, "{0:s}", text);
        FE::Object::SetScript(pkg, 0x3968B8F5u, kShow, true);
        break;
    }
    case 6:
    case 7: {
        // Tested before the did-not-finish reason, so a racer with both still sees why the run
        // ended.
        if (mRacerInfo->IsFinishReason(GRacerInfo::kReason_FalseStart) ||
            mRacerInfo->IsFinishReason(GRacerInfo::kReason_EngineBlown)) {
            // If both reasons are set, the false start is the one named. The text goes into the
            // place text's object and the label beside it is hidden.
            const bool falseStart = mRacerInfo->IsFinishReason(GRacerInfo::kReason_FalseStart);
            FE::String::SetLanguageHash(pkg, 0x037D49E4u, falseStart ? 0x38809A24u : 0x0C569456u);
            FE::Object::SetInvisible(pkg, 0xD4293449u);
            FE::Object::SetScript(pkg, 0x3968B8F5u, kShow, true);
            break;
        }
        // Leaves the switch before the result is read, so no time or speed text is set for a run
        // without a finish.
        if (mRacerInfo->IsFinishReason(GRacerInfo::kReason_DidNotFinish))
            break;
        const float result = mRacerInfo->mStats.mArbitrated.mRaceResult;
        // The same result field is printed as a time for variant 6 and as a number with units for
        // variant 7.
        if (mRaceVariant == 6) {
            Time(text, sizeof(text), result, 4);
            FE::String::Printf(pkg, 0x170A0E58u, "{0:s}", text);
            FE::String::SetLanguageHash(pkg, 0x171F859Eu, 0x1B06C2CBu);
        } else {
            // Starts at 0, so the non-metric text is used if the option cannot be read.
            int units = 0;
            gTheDALManager.GetInt(DAL_OPTIONS_SPEEDO_UNITS, units, -1, -1, -1);
            const bool metric = units == 1;
            FE::String::SetLanguageHash(pkg, 0x171F859Eu, 0x5B8B4DACu);
            FE::String::Printf(pkg, 0x170A0E58u,
                               Localize::GetLocalizedString(metric ? 0xDA4BE1E6u : 0xEFB8B863u),
                               metric ? result : result * 3.2808f);
        }
        FE::Object::SetScript(pkg, 0x26B7B5A3u, kShow, true);
        break;
    }
    // Variants scored by points show the racer's total. The intro turns variant 10 away, but the
    // outro accepts it.
    case 8:
    case 10:
        FE::String::SetLanguageHash(pkg, 0x7E5B37B9u, 0xC2A4B8FCu);
        FE::String::Printf(pkg, 0x03AEE17Bu, "{0:f.0}", mRacerInfo->mStats.mArbitrated.mPointTotal);
        FE::Object::SetScript(pkg, 0x7E45C073u, kShow, true);
        break;
    default:
        break;
    }
}

// Needs no racer or race data, so both the crash state and a totalled racer's outro can use it.
void FENISFlasher::SetupCrash() {
    const char *pkg = Package();
    const char *text = Localize::GetLocalizedString(0x195F04B8u);
    // The same text goes into four objects, and one script on their display starts it.
    for (unsigned int object : {0xD51E0499u, 0x94B19B49u, 0x94B19B4Au, 0x94B19B4Bu})
        FE::String::Printf(pkg, object, "{0:s}", text);
    FE::Object::SetScript(pkg, 0x039C6B24u, kShow, true);
}
