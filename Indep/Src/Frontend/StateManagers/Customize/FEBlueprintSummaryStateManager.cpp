/*
 * Shows one blueprint of a car as a list of label and value rows, on a physics page or a personal
 * page. The constructor loads the car into mRide and fetches the blueprint's figures once into
 * mpBPInfo, which both pages read. When the screen is constructed it gets the ride, then the state
 * changes to the physics page. Drawing goes through HandleStateChange to RefreshScreen, which
 * frees the old rows, adds the common ones, lets the page and the driving mode add theirs, and
 * passes mScreenData to the screen. The figures are kept in imperial units and converted only as
 * rows are made.
 */
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALVehicleIds.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Misc/GameFlow.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Applied only when Metric() is true; otherwise the figures are shown as they come. A speed of 150
// mph becomes about 241.4 km/h.
constexpr float kMphToKph = 1.60931f;
constexpr float kFeetToMetres = 0.3048f;
constexpr float kPoundsToKilograms = 0.45359f;
constexpr float kPoundFeetToNewtonMetres = 1.3558f;

// Language hashes shared by several rows. The first four are value formats passed to AddRow;
// kNotReached is a finished text shown in place of a time.
constexpr uint32_t kTimeFormat = 0xDEDF6E62u;
constexpr uint32_t kSpeedMetric = 0x30A6B176u;
constexpr uint32_t kSpeedImperial = 0x199F9378u;
constexpr uint32_t kFeetMetric = 0xEE93A843u;
constexpr uint32_t kNotReached = 0xB33CC978u;

// The whole text of a language hash ("" when the language lacks it).
const char *Text(uint32_t hash) {
    // Callers pass the result straight on as a format or a string argument, so a null must not get
    // out.
    const char *t = Localize::GetLocalizedString(hash);
    return t ? t : "";
}

// The array size is deduced from the field, and one byte is kept for the terminator: a 120-byte
// text in a 100-byte field keeps its first 99 bytes. The text must not be null.
template <size_t N> void CopyCut(char (&out)[N], const char *text) {
    const size_t n = std::min(std::strlen(text), N - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

FEBlueprintSummaryStateManager::FEBlueprintSummaryStateManager(FEStateManager *parent,
                                                               DALVehicleCommands::CarInfo car, int blueprint)
    : FEStateManager(parent), mMode(car.mode), mBPIndex(blueprint), mCarNameHash(car.carNameHash) {
    // Starts at 0 so that a read that stores nothing leaves the blueprint marked as not shared.
    int shared = 0;
    gTheDALManager.GetInt(INT_IS_SHARED_BLUEPRINT, shared, static_cast<int>(car.handle), blueprint, -1);
    mIsSharedBP = shared != 0;
    sInstance = this;
    // Profile, record and customization can each be missing, so every step passes a null on to the
    // test below.
    UserProfile *profile = UserProfile::Get(0);
    FECarRecord *record = profile ? profile->GetCarStable().GetCarRecordByHandle(car.handle) : nullptr;
    FECustomizationRecord *custom = record ? record->GetCustomizationRec() : nullptr;
    // An index outside the enum's range, such as -1, falls back to the first blueprint for the
    // ride and the figures, while mBPIndex keeps the number as it was given.
    const BLUEPRINT_NUMBER bp = blueprint >= 0 && blueprint <= static_cast<int>(BLUEPRINT3)
                                    ? static_cast<BLUEPRINT_NUMBER>(blueprint)
                                    : BLUEPRINT1;
    // Without both records the key, the creator's name and the ride are not filled in here, but
    // the summary command below still runs.
    if (record && custom) {
        mKey = record->VehicleKey;
        char name[64] = {};
        gTheDALManager.GetString(DAL_CAREER_PROFILE_NAME, name, sizeof name, -1, -1, -1);
        // The creator's name is cut to the field's size.
        std::snprintf(mCreatorName, sizeof mCreatorName, "%.*s", static_cast<int>(sizeof mCreatorName - 1),
                      name);
        // The ride has to be initialised for the car type before the blueprint's parts are written
        // into it.
        mRide.Init(custom->GetCarType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
        custom->WriteRecordIntoRide(bp, &mRide);
    }
    // Owned by this manager and kept until the destructor, because the pages read their figures
    // from the command object itself on every redraw.
    mpBPInfo = new DALVehicleCommands::GetBlueprintSummary(car.handle, bp);
    gTheDALManager.HandleCommand(mpBPInfo, -1);
}

FEBlueprintSummaryStateManager::~FEBlueprintSummaryStateManager() {
    Cleanup();
    delete mpBPInfo;
    mpBPInfo = nullptr;
    if (sInstance == this)
        sInstance = nullptr;
}

void FEBlueprintSummaryStateManager::Start() {
    Push("FEBlueprint_Summary.fng", BPSUMMARY_PUSHING_SCREEN);
}

void FEBlueprintSummaryStateManager::HandleScreenConstructed() {
    // Only the first construction leads to the physics page; in a later state the call is ignored.
    if (mCurState != BPSUMMARY_PUSHING_SCREEN)
        return;
    // The screen needs the ride before the state change, since the redraw that follows updates its
    // stats.
    if (FEBlueprintSummary *screen = FEBlueprintSummary::mInstance)
        screen->Setup(&mRide, mKey, mMode);
    ChangeState(BPSUMMARY_PHYSICS);
}

void FEBlueprintSummaryStateManager::HandleStateChange() {
    switch (mCurState) {
    case BPSUMMARY_PHYSICS:
    case BPSUMMARY_PERSONAL:
        // With no screen the existing rows are left alone, whereas RefreshScreen would free them
        // before it looks for one.
        if (FEBlueprintSummary::mInstance)
            RefreshScreen();
        break;
    case BPSUMMARY_SHARED_DOWNLOADING_DONE:
        RefreshScreen();
        break;
    case BPSUMMARY_SHARED:
        // Entering this state hands over at once to the physics page.
        ChangeState(BPSUMMARY_PHYSICS);
        break;
    default:
        break;
    }
}

void FEBlueprintSummaryStateManager::HandlePadButton4() {
    // The button toggles between two pages: from the personal or a shared state it goes to
    // physics, from anything else to personal.
    if (mCurState == BPSUMMARY_PERSONAL || mCurState == BPSUMMARY_SHARED ||
        mCurState == BPSUMMARY_SHARED_DOWNLOADING_DONE)
        ChangeState(BPSUMMARY_PHYSICS);
    else
        ChangeState(BPSUMMARY_PERSONAL);
    FESound::PlayId(1);
}

void FEBlueprintSummaryStateManager::HandlePadBack() {
    switch (mCurState) {
    // These are the three states that HandleShowDialog puts a dialog on; back closes the dialog
    // and returns to the physics page instead of leaving the flow.
    case BPSUMMARY_SHARED_NO_SHARED_FOUND:
    case BPSUMMARY_SHARED_DOWNLOADING:
    case BPSUMMARY_SHARED_DOWNLOADING_ERROR:
        PopBack(BPSUMMARY_PHYSICS);
        break;
    default:
        Exit(true);
        FESound::PlayId(2);
        break;
    }
}

// The child's result is ignored: however the login flow ends, the physics page comes back.
void FEBlueprintSummaryStateManager::HandleChildFlowDone(int) {
    if (mCurState == BPSUMMARY_LOGING_ONLINE)
        ChangeState(BPSUMMARY_PHYSICS);
}

void FEBlueprintSummaryStateManager::HandleShowDialog() {
    switch (mCurState) {
    case BPSUMMARY_SHARED_NO_SHARED_FOUND:
        FEDialogScreen::ShowOk(0x53F9329Eu);
        break;
    case BPSUMMARY_SHARED_DOWNLOADING:
        FEDialogScreen::ShowCancel(0xC79C41BCu);
        break;
    case BPSUMMARY_SHARED_DOWNLOADING_ERROR:
        FEDialogScreen::ShowCancel(0x4AE65F2Fu);
        break;
    default:
        break;
    }
}

void FEBlueprintSummaryStateManager::Cleanup() {
    // The list holds owning raw pointers, so the rows are deleted before it is cleared.
    // RefreshScreen and the destructor both rely on this.
    for (bpsRow *row : mScreenData)
        delete row;
    mScreenData.clear();
}

bool FEBlueprintSummaryStateManager::Metric() {
    // Read on each call, so a page drawn after the option changes uses the new units.
    return DALInt(DAL_OPTIONS_SPEEDO_UNITS) == 1;
}

template <class... Args>
void FEBlueprintSummaryStateManager::AddRow(uint32_t label, const char *format, Args... args) {
    // The value is formatted in full here and cut only when it is copied into the row.
    char value[256];
    FE::String::LocSNPrintf(value, sizeof value, format, args...);
    auto *row = new bpsRow;
    // Both cut to the row's 100 characters.
    CopyCut(row->mHeader, Text(label));
    CopyCut(row->mData, value);
    mScreenData.push_back(row);
}

template <class... Args>
void FEBlueprintSummaryStateManager::AddRow(uint32_t label, uint32_t format, Args... args) {
    // Chosen when the format is a language hash rather than a literal; it looks the text up and
    // goes on to the overload above.
    AddRow(label, Text(format), args...);
}

void FEBlueprintSummaryStateManager::RefreshScreen() {
    Cleanup();
    FEBlueprintSummary *screen = FEBlueprintSummary::mInstance;
    if (!screen)
        return;
    // Commands double as result holders: the hashes and stats are read from the objects after
    // HandleCommand has run.
    DALVehicleCommands::GetModeHashes mode(static_cast<int>(mMode));
    gTheDALManager.HandleCommand(&mode);
    DALVehicleCommands::GetSliderStats stats(&mRide, mKey, mMode);
    gTheDALManager.HandleCommand(&stats);
    screen->UpdateStats(&stats);

    // Mode and creator head the list on whichever page is drawn.
    AddRow(0x962B4C8Fu, "{0:s}", Text(mode.mLanguageHash));
    AddRow(0x82789E60u, "{0:s}", static_cast<const char *>(mCreatorName));

    // A name that was found is kept for later redraws. One that was not stays kNoName, so the next
    // redraw searches again.
    if (mCarNameHash == 0 || mCarNameHash == kNoName) {
        mCarNameHash = kNoName;
        const Attrib::Gen::pvehicle vehicle(mKey);
        if (vehicle.GetConstCollection()) {
            // The front end takes the name from the vehicle's front-end record. In the game it is
            // built from the model instead: a model ABC gives CARNAME_ABC_SHORT, and its hash is
            // used only if the language has that string.
            if (TheGameFlowManager.IsInFrontend()) {
                if (vehicle.frontend().GetCollection())
                    mCarNameHash = FECarRecord::GetNameHash(vehicle.frontend().GetCollectionKey());
            } else {
                char model[128] = {};
                const char *name = vehicle.MODEL().GetString();
                std::snprintf(model, sizeof model, "%s", name ? name : "");
                char text[160];
                FE::String::LocSNPrintf(text, sizeof text, "CARNAME_{0:s}_SHORT",
                                        static_cast<const char *>(model));
                const uint32_t key = FEHashUpper(text);
                if (Localize::DoesStringExist(key))
                    mCarNameHash = key;
            }
        }
    }
    screen->SetCarTitle(mCarNameHash);
    screen->SetModeIcon(mode.mIconHash);

    // Physics is the fallback, so a state that is neither personal nor shared draws the physics
    // rows.
    if (mCurState == BPSUMMARY_PERSONAL)
        SetupPlayerCommon();
    else if (mCurState == BPSUMMARY_SHARED || mCurState == BPSUMMARY_SHARED_DOWNLOADING_DONE)
        SetupSharedCommon();
    else
        SetupPhysicsCommon();
    // Comes last, when all the rows for the page are in the list.
    screen->Refresh(mScreenData);
}

void FEBlueprintSummaryStateManager::ModeRows(bool personal) {
    // Adds the rows that depend on the driving mode, for the page the flag names. Speed and max
    // share one set, and a mode not listed adds nothing.
    switch (static_cast<int>(mMode)) {
    case DALVehicleCommands::MODE_GRIP:
        personal ? SetupPlayerGripBlueprint() : SetupPhysicsGripBlueprint();
        break;
    case DALVehicleCommands::MODE_DRIFT:
        personal ? SetupPlayerDriftBlueprint() : SetupPhysicsDriftBlueprint();
        break;
    case DALVehicleCommands::MODE_DRAG:
        personal ? SetupPlayerDragBlueprint() : SetupPhysicsDragBlueprint();
        break;
    case DALVehicleCommands::MODE_SPEED:
    case DALVehicleCommands::MODE_MAX:
        personal ? SetupPlayerSpeedBlueprint() : SetupPhysicsSpeedBlueprint();
        break;
    default:
        break;
    }
}

// ---- Personal page

void FEBlueprintSummaryStateManager::SetupPlayerCommon() {
    if (FEBlueprintSummary *screen = FEBlueprintSummary::mInstance)
        screen->SetHelpBar(Text(0xE2130E11u));
    const auto &f = *mpBPInfo;
    AddRow(0x76D8A40Du, "{0:d}", f.GetPlayerNumRaces());
    AddRow(0xF418F5E0u, "{0:d}", f.GetPlayerNumWins());
    // The format is a language text here, unlike the plain numbers around it.
    AddRow(0x8B0E1E1Au, 0x1141B47Du, f.GetPlayerWinPercentage());
    AddRow(0x9926797Du, "{0:d}", f.GetPlayerNumTotaled());
    ModeRows(true);
}

void FEBlueprintSummaryStateManager::SetupPlayerGripBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    // The units choose only the label; the time itself is the same figure either way.
    AddRow(m ? 0xCAE8154Bu : 0x19AB45A2u, kTimeFormat, f.GetPlayerGripFastest0to60());
    AddRow(m ? 0xD8E70911u : 0xCAE81DCDu, kTimeFormat, f.GetPlayerGripFastest0to100());
}

void FEBlueprintSummaryStateManager::SetupPlayerDriftBlueprint() {
    const auto &f = *mpBPInfo;
    // The cast makes the argument an integer to match the {0:d} format.
    AddRow(0xD78F6A4Du, "{0:d}", static_cast<int>(f.GetPlayerDriftHighestNumberOfDrifts()));
    AddRow(0xC6B617AFu, 0xCFEDAE10u, f.GetPlayerDriftHigestDriftScore());
}

void FEBlueprintSummaryStateManager::SetupPlayerDragBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    AddRow(0xE27184C1u, kTimeFormat, f.GetPlayerDragFastestQuarterMile());
    AddRow(m ? 0x82EA5842u : 0x398A5109u, kTimeFormat, f.GetPlayerDragFastest60ft());
    // Here the label stays and the format and value change with the units; the 60 ft row above
    // does the opposite, changing its label only.
    if (m)
        AddRow(0xD86A97A2u, kSpeedMetric, f.GetPlayerDragHigestTrapSpeed() * kMphToKph);
    else
        AddRow(0xD86A97A2u, kSpeedImperial, f.GetPlayerDragHigestTrapSpeed());
    if (m)
        AddRow(0x9DD70B0Eu, kFeetMetric, f.GetPlayerDragLongestWheelie() * kFeetToMetres);
    else
        AddRow(0x9DD70B0Eu, 0x76A976ADu, f.GetPlayerDragLongestWheelie());
}

void FEBlueprintSummaryStateManager::SetupPlayerSpeedBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    // A factor of 1 lets the same two lines serve both systems: 200 mph stays 200, or becomes
    // about 321.9 km/h.
    const float factor = m ? kMphToKph : 1.0f;
    const uint32_t speed = m ? kSpeedMetric : kSpeedImperial;
    AddRow(0x43AC9BBEu, speed, f.GetPlayerSpeedHighestTopSpeed() * factor);
    AddRow(0xB29FE13Au, speed, f.GetPlayerSpeedHighestRecordedSpeed() * factor);
    AddRow(m ? 0xD8E70911u : 0xCAE81DCDu, kTimeFormat, f.GetPlayerSpeedFastest0To100());
    AddRow(m ? 0x10193B92u : 0xAA8CAC29u, kTimeFormat, f.GetPlayerSpeedFastest70To150());
}

// ---- Physics page

void FEBlueprintSummaryStateManager::SetupPhysicsCommon() {
    FEBlueprintSummary *screen = FEBlueprintSummary::mInstance;
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    char text[256];
    if (screen) {
        screen->SetHelpBar(Text(0xFED3F3B0u));
        // Power and torque go to fields of their own on the screen, not into the rows. Horsepower
        // is the same in both unit systems, so it is not converted.
        FE::String::LocSNPrintf(text, sizeof text, Text(0x78B9E1D8u), f.GetPhysicsHorsepowerValue(),
                                f.GetPhysicsHorsepowerRPM());
        screen->SetHP(text);
    }
    if (m) {
        // A weight of 3000 pounds becomes 1360.77 kg. In the ratio only the weight is converted,
        // so 10 pounds per horsepower becomes about 4.54 kg per horsepower.
        AddRow(0x69F82984u, 0x2B3D8945u, f.GetPhysicsWeight() * kPoundsToKilograms);
        AddRow(0x8F13C624u, 0xFABFB535u, f.GetPhysicsWeightToPowerRatio() * kPoundsToKilograms);
    } else {
        AddRow(0x69F82984u, 0x084A1A74u, f.GetPhysicsWeight());
        AddRow(0x8F13C624u, 0xD71BEF84u, f.GetPhysicsWeightToPowerRatio());
    }
    if (screen) {
        // A torque of 300 pound-feet becomes 406.74 newton metres; the engine speed beside it
        // needs no conversion.
        if (m)
            FE::String::LocSNPrintf(text, sizeof text, Text(0xCF4D0EE3u),
                                    f.GetPhysicsTorqueValue() * kPoundFeetToNewtonMetres,
                                    f.GetPhysicsTorqueRPM());
        else
            FE::String::LocSNPrintf(text, sizeof text, Text(0x62B4B1C0u), f.GetPhysicsTorqueValue(),
                                    f.GetPhysicsTorqueRPM());
        screen->SetTorque(text);
    }
    AddRow(0xEAA1410Au, 0xE0F0F842u, f.GetPhysicsRedLine());
    // The mode's own rows follow the common ones, so the top of the page looks the same in every
    // mode.
    ModeRows(false);
}

void FEBlueprintSummaryStateManager::SetupPhysicsGripBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    AddRow(m ? 0x2F7DF1B2u : 0x0D33B129u, kTimeFormat, f.GetPhysicsGripTime0to60());
    AddRow(m ? 0x3D7CE578u : 0x2F7DFA34u, kTimeFormat, f.GetPhysicsGripTime0to100());
    if (m)
        AddRow(0x88B25754u, kFeetMetric, f.GetPhysicsGripTime60to0() * kFeetToMetres);
    else
        AddRow(0xE1081DCBu, 0x449D8226u, f.GetPhysicsGripTime60to0());
}

void FEBlueprintSummaryStateManager::SetupPhysicsDriftBlueprint() {
    const auto &f = *mpBPInfo;
    // The units select only the format; both stability figures are passed on unconverted.
    const uint32_t format = Metric() ? 0x68A858A2u : 0x68A86124u;
    AddRow(0xDC067528u, format, f.GetPhysicsDriftHighLateralStability());
    AddRow(0xF389B63Au, format, f.GetPhysicsDriftLowLateralStability());
}

void FEBlueprintSummaryStateManager::SetupPhysicsDragBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    AddRow(0xC3F016E8u, kTimeFormat, f.GetPhysicsDragTimeQuarterMile());
    AddRow(m ? 0x7672C3C9u : 0xADB41110u, kTimeFormat, f.GetPhysicsDragTime60ft());
    if (m)
        AddRow(0x96979837u, kSpeedMetric, f.GetPhysicsDragTrapSpeed() * kMphToKph);
    else
        AddRow(0x96979837u, kSpeedImperial, f.GetPhysicsDragTrapSpeed());
}

void FEBlueprintSummaryStateManager::SetupPhysicsSpeedBlueprint() {
    const auto &f = *mpBPInfo;
    const bool m = Metric();
    // Kept in mph so that the test below does not depend on the units shown.
    const float top = f.GetPhysicsSpeedTopSpeed();
    if (m)
        AddRow(0x8F415DB3u, kSpeedMetric, top * kMphToKph);
    else
        AddRow(0x8F415DB3u, kSpeedImperial, top);
    const uint32_t label = m ? 0x10193B92u : 0xAA8CAC29u;
    // A car that cannot reach 150 mph has no 70 to 150 time, so a text stands in its place. A top
    // speed of 149.9 gives the text, exactly 150 gives the time; in metric, 140 mph is shown as
    // about 225.3 km/h but is still tested as 140.
    if (top < 150.0f)
        AddRow(label, "{0:s}", Text(kNotReached));
    else
        AddRow(label, kTimeFormat, f.GetPhysicsSpeed70to150());
    AddRow(m ? 0x8E6BDEE7u : 0x04E0EA23u, kTimeFormat, f.GetPhysicsSpeed0to100to0());
}
