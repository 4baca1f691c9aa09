/*
 * Turns game state, read through gTheDALManager, into on-screen messages and animation scripts.
 * Race-over, countdown and bonus-time texts go out as flasher events, while the wrong-way sign,
 * turn arrow, fade and debug lines act on interface objects looked up in the constructors. A
 * race-over request just stores flags, and a later Update acts on them. Timers double as state: a
 * running timer means a step is pending, and unsetting it completes or cancels that step.
 */
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/Messages/MNotifyFadeToBlackDone.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"
#include "generated/Events/EShowResults.hpp"

// The indicator constructed last; null before the first one exists and after that last one is
// destroyed.
TurnIndicator *TurnIndicator::mInstance = nullptr;

namespace {

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

// A null player reads the same data as a player whose settings index is 0.
int Index(const IPlayer *player) {
    return player ? player->GetSettingsIndex() : 0;
}

// The value is read into a copy and used only when GetInt reports success, so a failed read yields
// exactly the fallback. With a fallback of 1, an option that cannot be read counts as on.
int DalInt(int id, int fallback, int i1) {
    int v = fallback;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : fallback;
}

void Time(char *out, int size, float seconds, int flags) {
    Timer t;
    t.SetTime(seconds);
    t.PrintToString(out, size, flags);
}

const char *Loc(unsigned int hash) {
    return Localize::GetLocalizedString(hash);
}

} // namespace

RaceOverMessage::RaceOverMessage(const char *package, UCOM::Object *hud)
    : HudElement(package), IRaceOverMessage(hud) {}

// Records the request for Update to act on. Two requests before the message goes out yield one
// message, with the followWithResults of the second.
bool RaceOverMessage::RequestRaceOverMessage(IPlayer *player, bool followWithResults) {
    (void)player;
    mShowMessage = true;
    mFollowWithResults = followWithResults;
    return true;
}

void RaceOverMessage::Update(IPlayer *player) {
    const int index = Index(player);
    // The request stays pending across updates until the driving camera is active. The branches
    // rank the outcomes: destroyed comes before engine blown, which comes before knocked out, and
    // a finish or time-limit text appears when none of the three is set.
    if (mShowMessage && DalInt(DAL_VEHICLE_IS_DRIVING_CAMERA, 0, index) != 0) {
        if (DalInt(DAL_VEHICLE_DESTROYED, 0, index) != 0) {
            bSNPrintf(mText, sizeof(mText), "%s", Loc(0x195F04B8u));
        } else if (DalInt(DAL_VEHICLE_ENGINE_BLOWN, 0, index) != 0) {
            bSNPrintf(mText, sizeof(mText), "%s", Loc(0x83802176u));
        } else if (DalInt(DAL_RACER_IS_KOED, 0, index) != 0) {
            bSNPrintf(mText, sizeof(mText), "%s", Loc(0x140DA5F5u));
        } else {
            float raceTime = 0.0f;
            gTheDALManager.GetFloat(DAL_RACER_RACE_TIME, raceTime, index, -1, -1);
            // Without a time limit, the text is a placing line, chosen by whether the position is
            // 1, then a label with the race time. With a limit, the comparison is strict: for a
            // limit of 60, a race time of 61 picks the first text and exactly 60 picks the second.
            if (DalInt(INT_EVENT_IS_TIME_LIMITED, 0, -1) == 0) {
                char time[32];
                Time(time, sizeof(time), raceTime, 4);
                const bool first = DalInt(DAL_RACER_POSITION, 0, index) == 1;
                bSNPrintf(mText, sizeof(mText), "%s\n%s %s", Loc(first ? 0xD3495652u : 0x82E4DAFDu),
                          Loc(0x01AC073Cu), time);
            } else {
                float limit = 0.0f;
                gTheDALManager.GetFloat(FLT_EVENT_TIME_LIMIT, limit, -1, -1, -1);
                bSNPrintf(mText, sizeof(mText), "%s", Loc(limit < raceTime ? 0x381B2A32u : 0x43430727u));
            }
        }
        EFlasherGeneric::Create(index, mText, 0, static_cast<int>(0x8AB83EDBu), MESSAGE_MODE_ONE_OFF,
                                MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
        // Clearing the flag stops the next update from sending the message again. It also opens
        // the branch below, which waits five seconds with no message pending before it asks for
        // the results.
        mShowMessage = false;
        if (mFollowWithResults)
            HudStartTimer(mFollowWithResultsTimer);
    } else if (!mShowMessage && HudTimerRunning(mFollowWithResultsTimer) &&
               HudSecondsSince(mFollowWithResultsTimer) >= 5.0f) {
        // Unset before the event, because a timer left running would request the results again on
        // each later update.
        mFollowWithResultsTimer.UnSet();
        EShowResults::Create(3);
    }
}

TimeExtension::TimeExtension(const char *package, UCOM::Object *hud)
    : HudElement(package), ITimeExtension(hud) {}

void TimeExtension::Update(IPlayer *player) {
    const int index = Index(player);
    float left = 0.0f;
    gTheDALManager.GetFloat(DAL_RACER_RACE_TIME, left, index, -1, -1);
    // The range excludes 0 and includes 10. The script hash changes at 5 seconds: 7.2 uses the
    // second hash, while 5.0 and 4.9 use the first. The event is created on each update in the
    // range, since the time in the text changes.
    if (left > 0.0f && left <= 10.0f) {
        char time[32];
        Time(time, sizeof(time), left, 4);
        bSNPrintf(mText, sizeof(mText), "%s\n%s", Loc(0x862A0519u), time);
        EFlasherGeneric::Create(index, mText, 0, static_cast<int>(left <= 5.0f ? 0xA6797F23u : 0x75A0BDB0u),
                                MESSAGE_MODE_LOOP, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_TWO);
        // Remembers that a looping flasher is up, so that the hide event is sent once when the
        // value leaves the range and not on every update outside it.
        mShowingCountdown = true;
    } else if (mShowingCountdown) {
        mShowingCountdown = false;
        EHideLoopingFlasherGeneric::Create(index, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_TWO);
    }
}

// Sends two flashers to the first local player, or none if there is no such player. The bonus goes
// out at priority one and the race time of the passed player at priority two, both in the primary
// placement.
void TimeExtension::RequestTimeExtensionMessage(IPlayer *player, float seconds) {
    IPlayer *first = IPlayer::First(PLAYER_LOCAL);
    if (!first)
        return;
    char bonus[32], time[32], text[64];
    Time(bonus, sizeof(bonus), seconds, 4);
    bSNPrintf(text, sizeof(text), "%s\n+%s", Loc(0x1C074E14u), bonus);
    EFlasherGeneric::Create(
        first->GetSettingsIndex(), text, static_cast<int>(bStringHash("FLASHER_BONUS_TIME_ICON")),
        static_cast<int>(0x8AB83EDBu), MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_ONE);
    float raceTime = 0.0f;
    gTheDALManager.GetFloat(DAL_RACER_RACE_TIME, raceTime, Index(player), -1, -1);
    Time(time, sizeof(time), raceTime, 4);
    bSNPrintf(text, sizeof(text), "%s\n%s", Loc(0x6FFF5185u), time);
    EFlasherGeneric::Create(
        first->GetSettingsIndex(), text, static_cast<int>(bStringHash("FLASHER_CHECKPOINT_ICON")),
        static_cast<int>(0x8AB83EDBu), MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY, MESSAGE_PRIORITY_TWO);
}

WrongWIndi::WrongWIndi(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mWrongWayData = FE::Object::FindObject(package, H("WRONGWAY_CONTROLLER"));
    RegisterGroup(FE::Object::FindGroup(package, H("WRONGWAY_CONTROLLER")));
}

void WrongWIndi::SetWrongWay(bool wrongWay) {
    // Update passes in the current reading each time. Without this test the timer would restart on
    // every update and not reach its limit.
    if (wrongWay == mIsWrongWay)
        return;
    mIsWrongWay = wrongWay;
    if (wrongWay) {
        // Starting one timer cancels the opposite one. A car that faces the wrong way for one
        // second and then turns back loses the display timer before its two seconds are up, so the
        // sign does not appear.
        HudStartTimer(mTimeBeforeDisplaying);
        mTimeBeforeClosing.UnSet();
    } else {
        HudStartTimer(mTimeBeforeClosing);
        mTimeBeforeDisplaying.UnSet();
    }
    mTimeBeforeDimming.UnSet();
}

void WrongWIndi::Update(IPlayer *player) {
    SetWrongWay(DalInt(DAL_VEHICLE_IS_FACING_WRONG_WAY, 0, Index(player)) != 0);
    if (!mWrongWayData)
        return;
    if (mIsWrongWay) {
        // If the car stays the wrong way round, the sign shows after 2 seconds and dims 3 seconds
        // after that, about 5 in all. Each timer is unset as it fires, so its script is set once.
        if (HudTimerRunning(mTimeBeforeDisplaying) && HudSecondsSince(mTimeBeforeDisplaying) >= 2.0f) {
            mTimeBeforeDisplaying.UnSet();
            HudStartTimer(mTimeBeforeDimming);
            FE::Object::SetScript(mWrongWayData, H("SHOW"), true);
        }
        if (HudTimerRunning(mTimeBeforeDimming) && HudSecondsSince(mTimeBeforeDimming) >= 3.0f) {
            mTimeBeforeDimming.UnSet();
            // Dims only while SHOW is still the set script, so a different script set in the
            // meantime is left alone.
            if (FE::Object::IsScriptSet(mWrongWayData, H("SHOW")))
                FE::Object::SetScript(mWrongWayData, H("DIM"), true);
        }
    } else if (HudTimerRunning(mTimeBeforeClosing) && HudSecondsSince(mTimeBeforeClosing) >= 1.0f) {
        mTimeBeforeClosing.UnSet();
        if (!FE::Object::IsScriptSet(mWrongWayData, H("HIDE")))
            FE::Object::SetScript(mWrongWayData, H("HIDE"), true);
    }
}

void WrongWIndi::StartNewMode(IPlayer *player, int eventType) {
    (void)player, (void)eventType;
    if (mWrongWayData && !FE::Object::IsScriptSet(mWrongWayData, H("HIDE")))
        FE::Object::SetScript(mWrongWayData, H("HIDE"), true);
    mTimeBeforeDisplaying.UnSet();
    mTimeBeforeClosing.UnSet();
    mTimeBeforeDimming.UnSet();
    // With the flag cleared as well as the timers, a car still facing the wrong way counts as a
    // new change at the next Update and waits the full two seconds again.
    mIsWrongWay = false;
}

TurnIndicator::TurnIndicator(const char *package, UCOM::Object *hud)
    : HudElement(package), ITurnIndicator(hud) {
    mInstance = this;
    mArrow = FE::Object::FindObject(package, 0xBB319784u);
    mArrowInner = FE::Image::FindImage(package, 0x2F47BC5Fu);
    mArrowOuter = FE::Image::FindImage(package, 0x2FB83F92u);
    RegisterGroup(FE::Object::FindGroup(package, 0x2F25C330u));
}

TurnIndicator::~TurnIndicator() {
    // Destroying an older indicator must not clear the pointer to a newer one.
    if (mInstance == this)
        mInstance = nullptr;
}

void TurnIndicator::ShowIndicator(int type, bool left) {
    // The option counts as on when it cannot be read. The caller passes no player, so the one
    // stored by StartNewMode supplies the index.
    if (DalInt(DAL_OPTIONS_ARROWINDICATORS, 1, Index(mPlayer)) == 0)
        return;
    // Rows follow the order of eTURN_INDICATORS, 0 to 6, with the inner image's texture first and
    // the outer one's second. A new indicator value needs a row here and a matching bound in the
    // range check below.
    static const unsigned int kTextures[7][2] = {
        {0x6F2D9063u, 0x6F9E1396u}, {0x564065B6u, 0x56B0E8E9u}, {0x8F69D2A2u, 0x8FDA55D5u},
        {0x00E3727Cu, 0x0153F5AFu}, {0xD6DEBB2Fu, 0xD74F3E62u}, {0xAB9335B7u, 0xAC03B8EAu},
        {0x793EFEEFu, 0x79AF8222u},
    };
    mShowingLeft = left;
    if (type < kTurnIndicator20 || type > kTurnIndicatorChicane)
        return;
    FE::Image::SetTextureHash(mArrowInner, kTextures[type][0]);
    FE::Image::SetTextureHash(mArrowOuter, kTextures[type][1]);
    FE::Object::SetScript(mArrow, left ? 0x15F0A950u : 0x0670CAC3u, true);
    mIsActive = true;
}

// The closing script depends on the side stored by ShowIndicator. Hiding an inactive arrow sets no
// script.
void TurnIndicator::HideIndicator() {
    if (mIsActive)
        FE::Object::SetScript(mArrow, mShowingLeft ? 0xD405EE11u : 0xD48A3DE4u, true);
    mIsActive = false;
}

void TurnIndicator::Update(IPlayer *player) {
    if (!mIsActive)
        return;
    const int index = Index(player);
    if (DalInt(DAL_OPTIONS_ARROWINDICATORS, 1, index) == 0 ||
        DalInt(DAL_VEHICLE_IS_FACING_WRONG_WAY, 0, index) != 0) {
        HideIndicator();
        return;
    }
    const int level = DalInt(INT_TURN_INDICATOR_LEVEL, 0, index);
    const unsigned int script = level == 0 ? H("GREEN") : (level == 1 ? 0x87AC789Bu : H("RED"));
    // The script is set on a change of level, not on every update. Level 0 gives green, 1 the
    // middle script, and all other values red.
    if (script != mCurColorScript) {
        mCurColorScript = script;
        FE::Object::SetScript(mArrowInner, script, true);
    }
}

void TurnIndicator::StartNewMode(IPlayer *player, int eventType) {
    (void)eventType;
    FE::Object::SetScript(mArrow, H("HIDE"), true);
    // A null player keeps the one stored earlier, so ShowIndicator still has its index.
    if (player)
        mPlayer = player;
}

FeFadeToBlack::FeFadeToBlack(const char *package, UCOM::Object *hud)
    : HudElement(package), IFadeToBlack(hud) {
    mFadeToBlackPoly = RegisterObject(FE::Object::FindObject(package, H("FADE_TO_BLACK")));
}

bool FeFadeToBlack::BeginFadeToBlack() {
    FE::Object::SetScript(mFadeToBlackPoly, H("APPEAR"), true);
    mIsFading = true;
    return true;
}

void FeFadeToBlack::EndFadeToBlack() {
    FE::Object::SetScript(mFadeToBlackPoly, H("HIDE"), true);
    mIsFading = false;
}

void FeFadeToBlack::Update(IPlayer *player) {
    (void)player;
    // The fade is complete once APPEAR has stopped running. Clearing the flag makes the notice go
    // out once, and because EndFadeToBlack clears it too, a fade ended early sends no notice.
    if (mIsFading && !FE::Object::IsScriptRunning(mFadeToBlackPoly, H("APPEAR"))) {
        MNotifyFadeToBlackDone().Send(EventSys::Hash32(kHudGameplayPort));
        mIsFading = false;
    }
}

GameplayDebug::GameplayDebug(const char *package, int unused) : HudElement(package) {
    (void)unused;
    RegisterGroup(FE::Object::FindGroup(package, H("GAMEPLAY_DEBUG_GROUP")));
    for (int i = 0; i < kLines; ++i) {
        mLines[i] = FE::Object::FindObject(package, FE::String::HashString("DEBUG_TEXT_%d", i + 1));
        FE::String::Printf(mLines[i], "{0:s}", "");
    }
}

// A line outside the range is ignored, and null text blanks the line.
void GameplayDebug::SetString(int line, const char *text) {
    if (line < 0 || line >= kLines)
        return;
    FE::String::Printf(mLines[line], "{0:s}", text ? text : "");
}
