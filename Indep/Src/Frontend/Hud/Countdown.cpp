/*
 * Steps the start-of-race count down to GO and gives its timing to the rest of the display.
 * BeginCountdown arms the first step, Update decides on each call whether the current step has
 * lasted long enough, and Advance moves one step down and carries out what the new step needs.
 * mSecondTimer holds the moment the current step began, so Advance restarts it on entering each
 * timed step. The two timer helpers at the top are also used by the drag staging meter.
 */
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MCountdownDone.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "generated/Events/ENISWorldAnimTrigger.hpp"
#include "generated/Events/EShowCanyonInstructionFlashers.hpp"

float HudSecondsSince(const Timer &stamp) {
    if (!stamp.IsSet())
        return 0.0f;
    // One clock tick is 0.00025 seconds, so 10000 ticks since the stamp give 2.5.
    return static_cast<float>(WorldTimer.PackedTime - stamp.PackedTime) * 0.00025f;
}

void HudStartTimer(Timer &stamp) {
    stamp = WorldTimer;
    // A start at the clock's own zero still reads as running.
    if (!stamp.IsSet())
        stamp.PackedTime = 1;
}

namespace {

int RaceVariant() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    return race ? GRaceParameters::GetRaceVariant(race->GetRaceType()) : -1;
}

// Passes first on to all four arms: Advance sends 1 on reaching three and 0 on GO.
void PostTollBooths(int first) {
    static const char *const kArms[] = {"EN_TollBoothArm_01", "EN_TollBoothArm_02", "EN_TollBoothArm_03",
                                        "EN_TollBoothArm_04"};
    for (const char *arm : kArms)
        ENISWorldAnimTrigger::Create(arm, 0.0f, first, 0);
}

} // namespace

Countdown::Countdown(const char *package, int unused) : HudElement(package) {
    (void)unused;
    Refresh();
    const int variant = RaceVariant();
    mIsDragRace = variant == GRace::kRaceVariant_Drag || variant == GRace::kRaceVariant_Drag_Wheelie;
}

void Countdown::Refresh() {
    ReleaseObjects();
    mOnlineOffsetTime = 0.0f;
    mHadInstructions = false;
    const char *pkg = pPackageName;
    pMessageGroup = RegisterGroup(FE::Object::FindGroup(pkg, FEHashUpper("321_GO_GROUP")));
    RegisterGroup(FE::Object::FindGroup(pkg, FEHashUpper("321GO_PULSE_GROUP")));
    RegisterGroup(FE::Object::FindGroup(pkg, FEHashUpper("MAIN_TICK_GROUP")));
    RegisterGroup(FE::Object::FindGroup(pkg, FEHashUpper("321_GO_TEXT_GROUP")));
    RegisterGroup(FE::Object::FindGroup(pkg, FEHashUpper("COUNTDOWN_RING")));
    pMessage = FE::Object::FindObject(pkg, FEHashUpper("321_GO"));
}

// IsActive stays false until this has found the player's racer record.
void Countdown::StartNewMode(IPlayer *player, int eventType) {
    (void)eventType;
    ISimable *simable = player ? player->GetSimable() : nullptr;
    if (simable && GRaceStatus::fObj)
        mRacerInfo = GRaceStatus::fObj->GetRacerInfo(simable);
}

void Countdown::BeginCountdown(int hidden) {
    mIsHidden = hidden > 0;
    mCountdown = RACE_COUNTDOWN_NUMBER_4;
    mHadInstructions = false;
    // The sound state set here is held until Advance reaches GO and clears it. No timer starts
    // yet, because the first step waits for the sound stream and not for a time.
    SetSoundControlState(true, SNDSTATE_NIS_321, "Countdown");
}

bool Countdown::IsActive() const {
    return pMessageGroup && pMessage && mRacerInfo &&
           !mRacerInfo->IsFinishReason(GRacerInfo::kReason_Completed) && mCountdown > 0;
}

float Countdown::GetSecondsBeforeRaceStart() const {
    // The wait for the sound stream has no known length, so the full three seconds are reported
    // until the count really moves. At step 2 with 0.25 seconds elapsed the result is 1.75.
    if (mCountdown == RACE_COUNTDOWN_NUMBER_4)
        return 3.0f;
    if (mCountdown <= RACE_COUNTDOWN_NUMBER_GO)
        return 0.0f;
    return static_cast<float>(mCountdown) - HudSecondsSince(mSecondTimer);
}

void Countdown::Reset() {
    mCountdown = RACE_COUNTDOWN_NUMBER_NONE;
    if (pMessageGroup)
        FE::Object::SetScript(pMessageGroup, FEHashUpper("HIDE"), true);
    mSecondTimer.UnSet();
}

void Countdown::Update(IPlayer *player) {
    (void)player;
    if (!pMessageGroup || !pMessage)
        return;
    if (!WorldTimer.IsSet()) {
        FE::Object::SetScript(pMessageGroup, FEHashUpper("HIDE"), true);
        mSecondTimer.UnSet();
        return;
    }
    const float elapsed = HudSecondsSince(mSecondTimer);
    if (mCountdown == RACE_COUNTDOWN_NUMBER_GO && elapsed > 2.5f && !mHadInstructions) {
        // GO lasts six seconds, so without this flag the event would be created on every update
        // after 2.5 seconds.
        mHadInstructions = true;
        EShowCanyonInstructionFlashers::Create();
    }
    bool advance = false;
    switch (mCountdown) {
    case RACE_COUNTDOWN_NUMBER_4:
        // With no sound system there is no stream to wait for, and the count starts at once.
        advance = g_pQivXSound ? g_pQivXSound->IsNISStreamQueued() : true;
        break;
    case RACE_COUNTDOWN_NUMBER_1:
    case RACE_COUNTDOWN_NUMBER_2:
    case RACE_COUNTDOWN_NUMBER_3:
        advance = elapsed >= 1.0f;
        break;
    case RACE_COUNTDOWN_NUMBER_GO:
        advance = elapsed >= 6.0f;
        break;
    default:
        break;
    }
    if (advance)
        Advance();
}

void Countdown::Advance() {
    // Lowered first, so the switch acts on the step being entered. Update does not call this at
    // NONE, which stops the count there.
    mCountdown = static_cast<eRaceCountdownNumber>(mCountdown - 1);
    static const unsigned int kStepScripts[4] = {0, 0x0000CE01u, 0x0000E479u, 0x03C3C2F7u};
    switch (mCountdown) {
    case RACE_COUNTDOWN_NUMBER_NONE:
        FE::Object::SetScript(pMessageGroup, FEHashUpper("HIDE"), true);
        break;
    case RACE_COUNTDOWN_NUMBER_GO:
        // A hidden countdown skips the drawing alone; the message, sounds, timer and toll booth
        // events still happen.
        if (!mIsHidden) {
            FE::Object::SetInvisible(pMessageGroup);
            FE::Object::SetInvisible(pMessage);
        }
        MCountdownDone().Post(EventSys::Hash32(kHudGameplayPort));
        HudStartTimer(mSecondTimer);
        PostTollBooths(0);
        SetSoundControlState(false, SNDSTATE_NIS_321, "Countdown");
        SetSoundControlState(false, SNDSTATE_STOP_MUSIC, "Countdown");
        break;
    default:
        if (mCountdown == RACE_COUNTDOWN_NUMBER_3)
            PostTollBooths(1);
        if (!mIsHidden) {
            FE::Object::SetScript(pMessageGroup, kStepScripts[mCountdown], true);
            FE::String::Printf(pMessage, "{0:d}", static_cast<int>(mCountdown));
        }
        if (g_pQivXSound)
            g_pQivXSound->PlayUISoundFX(mIsDragRace ? UISND_HUD_DRAG_COUNTDOWN : UISND_HUD_COUNTDOWN);
        HudStartTimer(mSecondTimer);
        break;
    }
}
