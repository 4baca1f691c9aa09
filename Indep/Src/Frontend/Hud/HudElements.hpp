/*
 * Declares the display elements as classes on HudElement, which drives them through its virtual
 * calls: Update with the player, StartNewMode for a new mode and, for the leader boards, OnEvent.
 * Elements that other code sends requests to also implement an interface and take the hud object
 * in their constructor; the others take an unused number in its place. Requests and message
 * handlers arrive outside Update, so much of the state here, such as flags, timers and text
 * buffers, lives in members between calls. Object pointers start as null.
 */
#pragma once
// The elements of the heads-up display, each on the element base: the
// countdown and flashers, gauges, boards, read-outs, messages and the
// minimap. Each finds its objects in the package it is given.

#include <cstdint>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Database/DAL/DALVehicleIds.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEMath.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/HudElement.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Misc/Timer.hpp"
#include "eventsys/Zodeze.hpp"

class FEGroup;
class FEImage;
class FEMultiImage;
class FEObject;
class FEString;
// The racer and message types are named below only through pointers and references, so declaring
// them is enough here.
class GRacerInfo;
class MDragLaunch;
class MNotifyLapFinished;
class MNotifyRacerFinished;
class MNotifySectorRecordBroken;
class MShiftedUp;

// Seconds since a world-timer stamp; 0 for a stamp that is not running.
float HudSecondsSince(const Timer &stamp);
// A stamp of now that reads as running.
void HudStartTimer(Timer &stamp);
// The leader boards' IsShown rests on this test, so clearing their stamp is what makes them read
// as not shown.
inline bool HudTimerRunning(const Timer &stamp) {
    return stamp.IsSet();
}

// The values count down by one: 3, 2, 1, then 0 for go and -1 for none. Because go is 0 and none
// is not, compare with the named value and do not test for non-zero.
enum eRaceCountdownNumber {
    RACE_COUNTDOWN_NUMBER_NONE = -1,
    RACE_COUNTDOWN_NUMBER_GO = 0,
    RACE_COUNTDOWN_NUMBER_1 = 1,
    RACE_COUNTDOWN_NUMBER_2 = 2,
    RACE_COUNTDOWN_NUMBER_3 = 3,
    RACE_COUNTDOWN_NUMBER_4 = 4,
};

// Steps through the countdown numbers, with the current one in mCountdown and a separate flag for
// a hidden countdown.
class Countdown : public HudElement {
public:
    Countdown(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    void Refresh() override;
    const char *GetDebugName() const override { return "HUD_Countdown"; }

    void BeginCountdown(int hidden);
    bool IsActive() const;
    float GetSecondsBeforeRaceStart() const;
    // Back to none with the group hidden and the step timer cleared.
    void Reset();
    eRaceCountdownNumber GetCountdown() const { return mCountdown; }

    FEObject *pMessageGroup = nullptr;
    FEObject *pMessage = nullptr;
    // Starts at none rather than 0, which would already mean go.
    eRaceCountdownNumber mCountdown = RACE_COUNTDOWN_NUMBER_NONE;
    bool mIsHidden = false;
    Timer mSecondTimer;
    bool mHadInstructions = false;
    float mOnlineOffsetTime = 0.0f;
    // Null at first, so test it before use.
    GRacerInfo *mRacerInfo = nullptr;
    bool mIsDragRace = false;

private:
    void Advance();
};

// The life of a message slot. A request makes it pending, and Start makes it running or looping by
// its mode. A running slot returns to none when its script ends; a looping one stays until it is
// hidden, flushed or replaced.
enum MESSAGE_STATE {
    MESSAGE_STATE_NONE = 0,
    MESSAGE_STATE_PENDING = 1,
    MESSAGE_STATE_RUNNING = 2,
    MESSAGE_STATE_LOOPING = 3,
};

// One message slot. Freeing a slot changes only mState, so the other fields keep old values and
// mean nothing while the state is none.
struct GenericMessageData {
    // Room for 95 characters and the terminator. Start sizes its split buffers by the same
    // constant, so the two must change together.
    static constexpr int kTextSize = 96;
    char mText[kTextSize] = "";
    // 0 stands for no icon; Start then hides the icon objects of the primary placement.
    unsigned int mIcon = 0;
    // The hash of the script played on the flasher group. It also sets how long a one-off stays,
    // as the slot is freed when the script stops.
    unsigned int mScript = 0;
    int mMode = MESSAGE_MODE_NONE;
    int mPlacement = MESSAGE_PLACEMENT_NONE;
    // Holds a MESSAGE_STATE value.
    int mState = MESSAGE_STATE_NONE;
    // A larger number outranks a smaller one, and an equal one is enough to replace a waiting or
    // running message.
    int mPriority = MESSAGE_PRIORITY_NONE;
    // The group the message was last started on, borrowed and not owned. It is set just before
    // Start and not cleared when the slot is freed, so a value here does not mean that the message
    // is showing.
    FEObject *mFlasherObj = nullptr;
};

// Two independent queues, one for each placement, worked by the same methods with the placement as
// argument.
class GenericMessage : public HudElement, public IGenericMessage {
public:
    // Counted for each placement, so the element holds up to four messages in all. Only one of a
    // pair is started at a time; the other slot lets a second message wait.
    static constexpr int kMaxNumMessages = 2;
    GenericMessage(const char *package, UCOM::Object *hud);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_GenericMsg"; }

    // True means that the message was stored, not that it is on screen: it is started by a later
    // Update. False means that no slot could be had or the placement is unknown.
    bool RequestGenericMessage(const char *text, unsigned int icon, unsigned int script, int mode,
                               int placement, int priority) override;
    void HideLoopingGenericMessage(int placement, int priority) override;
    // Counts running and looping messages only; a pending one is not visible yet.
    bool AreAnyGenericMessagesVisible(int placement) const override;
    // The stored text must equal the wanted one in full, including case and separators. A null
    // text gives false.
    bool IsGenericMessageVisible(int placement, const char *text) const override;
    // Drops waiting messages as well as those on screen.
    void FlushGenericMessages(int placement) override;
    bool IsGenericMessageShowing(const char *text) const override;
    static int GetMaxNumMessages() { return kMaxNumMessages; }

    // Points to the first of kMaxNumMessages slots, or is null for a placement that is neither
    // primary nor secondary. Callers must test it before indexing.
    GenericMessageData *GetSlots(int placement);
    const GenericMessageData *GetSlots(int placement) const;

private:
    // The slot returned may still hold another message, so the caller must overwrite every field
    // that describes the new one. Null means that the request is refused.
    GenericMessageData *GetWritableSlot(int mode, int placement, int priority);
    void UpdateRunning(int placement);
    void UpdatePending(int placement);
    // The slot must already have its flasher object, as the script is set on it without a test for
    // null.
    void Start(GenericMessageData &slot);
    // There is one group for each placement, which is why two messages of a placement cannot play
    // side by side.
    FEObject *FlasherOf(int placement) const;

    FEObject *mPrimaryGroup = nullptr;
    FEObject *mPrimaryHeader = nullptr;
    FEObject *mPrimaryBody1 = nullptr;
    FEObject *mPrimaryBody2 = nullptr;
    FEObject *mPrimaryIcon = nullptr;
    FEObject *mPrimaryIconBacking = nullptr;
    FEObject *mPrimaryIconMaster = nullptr;
    FEObject *mSecondaryGroup = nullptr;
    FEObject *mSecondaryHeader = nullptr;
    FEObject *mSecondaryBody = nullptr;
    GenericMessageData mPrimary[kMaxNumMessages];
    GenericMessageData mSecondary[kMaxNumMessages];
};

// Rev-bar ticks: the truncated, floor and ceiling segment of an rpm value.
int HudTickTruncate(int ticks, float rpm, float templateRpm);
int HudTickFloor(int ticks, float rpm, float templateRpm);
int HudTickCeil(int ticks, float rpm, float templateRpm);
// 8000, 10000 or 12000 by the engine's maximum.
int HudRpmTemplate(float maxRpm);

// The rev bar with gear, speed and driving-aid read-outs. The message handlers can run between
// updates, so what they change must make sense to the next Update.
class DigitalTachometer : public HudElement {
public:
    // The size of mRpmTicks and so the upper limit for mNumRpmTicks, which starts at 41; indexes
    // run from 0 to 54.
    static constexpr int kMaxRpmTicks = 55;
    DigitalTachometer(const char *package, int unused);
    ~DigitalTachometer() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_Tach"; }
    void OnShiftedUp(const MShiftedUp &message);
    void OnDragLaunch(const MDragLaunch &message);

    int mNumRpmTicks = 41;
    FEObject *mTachGroup = nullptr;
    FEObject *mRpmTicks[kMaxRpmTicks] = {};
    int mDamageLevel = -1;
    FEObject *mGearString = nullptr;
    FEObject *mSpeedString = nullptr;
    FEObject *mSpeedUnits = nullptr;
    FEObject *mAssistABS = nullptr;
    FEObject *mAssistESC = nullptr;
    FEObject *mAssistTCS = nullptr;
    FEObject *mManualShiftIndicator = nullptr;
    FEObject *mShiftZoneGroup = nullptr;
    // Starts at the smallest of the three templates, so scaling by it is defined before a mode has
    // been laid out.
    int mRpmTemplate = 8000;
    int mRedlineTick = 0;
    int mRpmCutoffTick = 0;
    Zodeze::HHANDLER mMsgShiftedUp{};
    Zodeze::HHANDLER mMsgDragLaunch{};
    bool mShowReady = true;
    // Has no initial value here, unlike its neighbours, so each constructor must set it. It is a
    // bare pointer, so the characters must stay valid as long as it is used.
    const char *mPkgName;
    GRacerInfo *mRacerInfo = nullptr;
    DALRacerCommands::TachCmd mTachCmd;

    // Static, so one value serves every tachometer.
    static int HUD_DebugTachDamageLevel;

    // The bar of a new mode: template, red-line and cut-off ticks, kept on
    // the bar's ticks.
    struct TickLayout {
        int rpmTemplate;
        int redlineTick;
        int cutoffTick;
    };
    // Works from its arguments alone, as a static method, so a layout can be computed without an
    // element or any interface objects.
    static TickLayout LayOutTicks(int ticks, float maxRpm, float redlineRpm);

private:
    int CurrentTick() const;
    int LowTick() const;
    int HighTick() const;
};

// Does not override StartNewMode, so the empty one of the base runs and a new mode resets nothing
// here by that call.
class NitrousGauge : public HudElement {
public:
    NitrousGauge(const char *package, int unused);
    void Update(IPlayer *player) override;
    const char *GetDebugName() const override { return "HUD_NOS"; }

    FEObject *mNosGroup = nullptr;
    FEObject *mNosNumCharges = nullptr;
    FEObject *mNosChargeBar = nullptr;
    float mMaxChargeBarSize = 0.0f;
    float mMaxChargeBarLeft = 0.0f;
    FEMultiImage *mDragNitrous = nullptr;
};

class BoostGauge : public HudElement {
public:
    // Sizes mTicks, so valid indexes are 0 to 15.
    static constexpr int kNumTicks = 16;
    BoostGauge(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_BoostGauge"; }

    FEObject *mTicks[kNumTicks] = {};
    float mMaxPsi = 0.0f;
};

// Like the nitrous gauge, it leaves StartNewMode to the base and depends on Update alone for its
// changes.
class RevolutionWheel : public HudElement {
public:
    RevolutionWheel(const char *package, int unused);
    void Update(IPlayer *player) override;
    const char *GetDebugName() const override { return "HUD_WiiWheel"; }

    FEObject *mSteeringWheelGroup = nullptr;
    FEObject *mSteeringWheelInnerGroup = nullptr;
    FEObject *mArrowImage = nullptr;
};

// Steps of the leader board's switch between names and scores. SectorDisplay has its own enum with
// some of the same names but other values, so numbers must not be passed between the two.
enum eLeaderBoardToggleState {
    kToggleStateShowingNames = 0,
    kToggleStateToggleStarted = 1,
    kToggleStateShowingScores = 2,
    kToggleStateToggleToName = 3,
    kToggleStateToggleToScore = 4,
};

// A board of up to twelve rows, where one index picks the group, name, number and voice icon of
// the same row.
class LeaderBoard : public HudElement {
public:
    // Sizes all the row arrays, so a row index must stay below 12 however many racers there are.
    static constexpr int kMaxRows = 12;
    LeaderBoard(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    // The base ignores events; of the elements declared here, only the two leader boards handle
    // them.
    void OnEvent(eHudEvent event) override;
    const char *GetDebugName() const override { return "HUD_LeaderBoard"; }
    void Leave();
    // Reads the timer and not the base's visibility flag, so this and IsElementVisible can give
    // different answers.
    bool IsShown() const { return HudTimerRunning(mTimeBeforeTogglingPlayerTimes); }
    // The rows a new mode shows: the racers, and outside sector shootouts an
    // empty row after them while one is left.
    static int RowsShown(int numRacers, bool sectorShootout);

    bool mShowForever = true;
    Timer mTimeBeforeTogglingPlayerTimes;
    // Holds an eLeaderBoardToggleState value as a plain int.
    int mToggleState = kToggleStateShowingNames;
    FEObject *mDataLeaderboardGroup = nullptr;
    FEObject *mRacerGroup[kMaxRows] = {};
    FEObject *mDataRacerName[kMaxRows] = {};
    FEObject *mDataRacerNum[kMaxRows] = {};
    FEObject *mVoipIcon[kMaxRows] = {};
    bool mCanToggleRacerScore[kMaxRows] = {};
    int mNumRacers = 0;
    // -1 is no index, so the first real variant compares as a change.
    int mRaceVariant = -1;
    DALRacerCommands::LeaderboardCmd mLeaderboardCmd;

private:
    void PopUp();
    void UpdateTargetTime();
    // PopUp and UpdateTargetTime take no player, so the one they may need is kept here. It is null
    // at first.
    IPlayer *mPlayer = nullptr;
};

// The four-row counterpart of LeaderBoard, with an extra score object in each row and no toggle
// state.
class LeaderBoard4Up : public HudElement {
public:
    static constexpr int kRows = 4;
    LeaderBoard4Up(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    void OnEvent(eHudEvent event) override;
    const char *GetDebugName() const override { return "HUD_LeaderBoard4Up"; }
    void Leave();
    // Depends on mDisplayTimer alone; mTimer, the other stamp of this class, has no part in it.
    bool IsShown() const { return HudTimerRunning(mDisplayTimer); }

    Timer mDisplayTimer;
    FEObject *mDataLeaderBoard4UpGroup = nullptr;
    FEObject *mRacerGroup[kRows] = {};
    FEObject *mDataRacerName[kRows] = {};
    FEObject *mDataRacerNum[kRows] = {};
    FEObject *mDataRacerScore[kRows] = {};
    FEObject *mVoipIcon[kRows] = {};
    int mNumRacers = 0;
    bool mShowForever = true;
    int mRaceVariant = -1;
    DALRacerCommands::LeaderboardCmd mLeaderboardCmd;
    Timer mTimer;

private:
    void PopUp();
};

class PositionIndicator : public HudElement {
public:
    PositionIndicator(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_PositionIndicator"; }

    FEObject *mPositionIndicatorGroup = nullptr;
    FEObject *mDataPlayerPostion = nullptr;
    FEObject *mDataTotalPostions = nullptr;
    DALRacerCommands::PositionCmd mPositionCmd;
};

// Lap and finish messages reach this element through handlers that get only the message, so the
// player and package name are held as members for use outside Update.
class RaceInformation : public HudElement {
public:
    RaceInformation(const char *package, int unused);
    ~RaceInformation() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_RaceInfo"; }
    void OnLapCompleted(const MNotifyLapFinished &message);
    void OnRacerFinished(const MNotifyRacerFinished &message);

    FEObject *mPrimaryProgressLeftString = nullptr;
    FEObject *mPrimaryProgressRightString = nullptr;
    FEObject *mSecondaryProgressLeftString = nullptr;
    FEObject *mSecondaryProgressRightString = nullptr;
    FEObject *mPrimaryScoreString = nullptr;
    FEObject *mSecondaryScoreString = nullptr;
    FEObject *mTertiaryScoreString = nullptr;
    DALRacerCommands::RaceInformationCmd mRaceInfoCmd;
    DALRacerCommands::TweakableFlashers mTweakFlashersCmd;
    bool mShowSpitScreenPlayers = false;
    // Set by the constructor, as there is no default.
    const char *mPkgName;
    IPlayer *mPlayer = nullptr;
    // This handle and the next are members so that a subscription can still be named when the
    // element is destroyed.
    Zodeze::HHANDLER mMsgLapCompleted{};
    Zodeze::HHANDLER mMsgNotifyRacerFinished{};
    // Starts far above an ordinary lap time, so the first lap passes a test for a smaller value; a
    // start of 0 would let none pass.
    float mTimeAttackBestLapTime = 10000000.0f;
};

// Holds no interface objects of its own, only the texts and the command that supplies its data.
class SplitTime : public HudElement {
public:
    SplitTime(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_SplitTime"; }

    DALRacerCommands::SplitTimeCmd mSplitTimeCmd;
    char mSubText1[32] = "";
    char mSubText2[32] = "";
    // The same size as the text of a generic message slot, so a full string of 95 characters fits
    // there uncut.
    char mMessageStr[96] = "";
    bool mIsSplitscreenRace = false;

private:
    IPlayer *mPlayer = nullptr;
};

// Like SplitTime it has no interface objects, just its command, the player and the race variant.
class LapTime : public HudElement {
public:
    LapTime(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_LapTime"; }

    DALRacerCommands::LapTimeCmd mLapTimeCmd;

private:
    IPlayer *mPlayer = nullptr;
    int mRaceVariant = -1;
};

// Four sectors, each with a text, a backing and a toggle group under the same index, plus one
// position marker for them all.
class SectorDisplay : public HudElement {
public:
    // Must agree with CurrentQuarter, whose result of 0 to 3 fits these arrays.
    static constexpr int kSectors = 4;
    // Inside this class these names hide those of eLeaderBoardToggleState. Showing scores is 1
    // here but 2 there.
    enum eToggleState {
        kToggleStateShowingNames = 0,
        kToggleStateShowingScores = 1,
        kToggleStateToggleToName = 2,
        kToggleStateToggleToScore = 3,
    };
    SectorDisplay(const char *package, int unused);
    ~SectorDisplay() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_SectorDisplay"; }
    void OnRacerFinished(const MNotifyRacerFinished &message);
    void OnSectorRecordBroken(const MNotifySectorRecordBroken &message);
    // The sector (0 to 3) that a completed percentage highlights.
    static int CurrentQuarter(float percent);

    FEObject *mSectorText[kSectors] = {};
    FEObject *mSectorBacking[kSectors] = {};
    FEObject *mToggleGroup[kSectors] = {};
    FEObject *mPositionMarker = nullptr;
    float mArrowScrollingExtents = 0.0f;
    int mToggleState = kToggleStateShowingNames;
    // A plain number, unlike the Timer members below, so HudTimerRunning cannot be used on it.
    float mToggleTimer = 0.0f;
    bool mHasDominated = false;
    DALRacerCommands::SectorDisplayCmd mSectorDisplayCmd;
    const char *mPkgName;
    Zodeze::HHANDLER mMsgNotifyRacerFinished{};
    Zodeze::HHANDLER mMsgSectorRecordBroken{};
    Timer mShowPointsAtStakeTimer;
    Timer mSlowUpdateTimer;
    IPlayer *mPlayer = nullptr;
    GRacerInfo *mRacerInfo = nullptr;
};

// A request comes in through the interface and is held in the flags, the timer and the text, so
// that Update can act on it later.
class RaceOverMessage : public HudElement, public IRaceOverMessage {
public:
    // At 64 this is smaller than a generic message slot, so the text fits there whole.
    static constexpr int kTextSize = 64;
    RaceOverMessage(const char *package, UCOM::Object *hud);
    void Update(IPlayer *player) override;
    const char *GetDebugName() const override { return "HUD_RaceOver"; }
    bool RequestRaceOverMessage(IPlayer *player, bool followWithResults) override;

    bool mShowMessage = false;
    bool mFollowWithResults = false;
    Timer mFollowWithResultsTimer;
    char mText[kTextSize] = "";
};

class TimeExtension : public HudElement, public ITimeExtension {
public:
    TimeExtension(const char *package, UCOM::Object *hud);
    void Update(IPlayer *player) override;
    const char *GetDebugName() const override { return "HUD_TimeEx"; }
    // Returns nothing, so unlike with RequestRaceOverMessage the caller cannot learn whether the
    // message was taken.
    void RequestTimeExtensionMessage(IPlayer *player, float seconds) override;

    bool mShowingCountdown = false;
    char mText[64] = "";
};

// Keeps the wrong-way flag apart from three timers for displaying, closing and dimming, so the
// warning need not change at the same moment as the flag.
class WrongWIndi : public HudElement {
public:
    WrongWIndi(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_WrongWay"; }
    void SetWrongWay(bool wrongWay);

    FEObject *mWrongWayData = nullptr;
    bool mIsWrongWay = false;
    Timer mTimeBeforeDisplaying;
    Timer mTimeBeforeClosing;
    Timer mTimeBeforeDimming;
};

class TurnIndicator : public HudElement, public ITurnIndicator {
public:
    // One pointer shared by the whole class, so it can refer to a single indicator at a time. Test
    // it for null before use.
    static TurnIndicator *mInstance;
    TurnIndicator(const char *package, UCOM::Object *hud);
    ~TurnIndicator() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_TurnIndicator"; }
    // Shown and hidden through the interface, outside Update, so mIsActive and mShowingLeft have
    // to carry the state between calls.
    void ShowIndicator(int type, bool left) override;
    void HideIndicator() override;

    FEObject *mArrow = nullptr;
    FEImage *mArrowInner = nullptr;
    FEImage *mArrowOuter = nullptr;
    bool mIsActive = false;
    bool mShowingLeft = false;
    unsigned int mCurColorScript = 0;
    IPlayer *mPlayer = nullptr;
};

// Two interfaces read the one flag mIsFading: the fade itself and the permission for the unplug
// message.
class FeFadeToBlack : public HudElement, public IFadeToBlack, public IUnplugErrorAllowable {
public:
    FeFadeToBlack(const char *package, UCOM::Object *hud);
    void Update(IPlayer *player) override;
    const char *GetDebugName() const override { return "HUD_Fade2Black"; }
    bool BeginFadeToBlack() override;
    void EndFadeToBlack() override;
    bool IsFading() const override { return mIsFading; }
    // The exact opposite of IsFading. While the flag stays set the unplug message is held back, so
    // a fade that is begun must also be ended.
    bool IsUnplugMessageAllowed() override { return !mIsFading; }

    FEObject *mFadeToBlackPoly = nullptr;
    bool mIsFading = false;
};

// Overrides neither Update nor StartNewMode, so its lines change only when SetString is called.
class GameplayDebug : public HudElement {
public:
    // Line indexes run from 0 to 9.
    static constexpr int kLines = 10;
    GameplayDebug(const char *package, int unused);
    const char *GetDebugName() const override { return "HUD_GPlayDebug"; }
    void SetString(int line, const char *text);

    FEObject *mLines[kLines] = {};
};

class DragStagingMeter : public HudElement {
public:
    // Fixed at 41, the same number the tachometer starts with, but with no separate count of ticks
    // in use.
    static constexpr int kTicks = 41;
    DragStagingMeter(const char *package, int unused);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_Staging"; }

    FEObject *mRpmTicks[kTicks] = {};
    // Starts at 1 and not 0, so a division by it is defined even before the real template is
    // known.
    int mRpmTemplate = 1;
    int mRedlineTick = 0;
    int mRpmCutoffTick = 0;
    FEObject *mBoostMeter = nullptr;
    FEMultiImage *mGripWindowGrowth = nullptr;
    DALRacerCommands::StagingTachCmd mStagingTachCmd;
    // This flag and the next are separate, so reaching grip and announcing it can be tracked one
    // by one.
    bool mHasAttainedGrip = false;
    bool mHasPlayedGripMsg = false;
    char mStartBurnoutMsg[64] = "";
    Timer mTiresOverheatingTimer;

private:
    IPlayer *mPlayer = nullptr;
};

// Pairs of label and value: mStat and mValue share one index from 0 to 5.
class DragStats : public HudElement {
public:
    static constexpr int kStats = 6;
    DragStats(const char *package, int unused);
    ~DragStats() override;
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_DragStats"; }
    // Arrives as a message and not through Update, and gets no player, so it has to rely on the
    // members for one.
    void OnRacerFinished(const MNotifyRacerFinished &message);

    FEObject *mStat[kStats] = {};
    FEObject *mValue[kStats] = {};
    DALRacerCommands::DragRaceExtraStats mRaceStatsCmd;
    Zodeze::HHANDLER mMsgNotifyRacerFinished{};
    unsigned int mTimeHasBeenSet = 0;
    IPlayer *mPlayer = nullptr;
    GRacerInfo *mRacerInfo = nullptr;
    const char *mPkgName;
};

class DriftScores : public HudElement, public IDriftScores {
public:
    DriftScores(const char *package, UCOM::Object *hud);
    void Update(IPlayer *player) override;
    void StartNewMode(IPlayer *player, int eventType) override;
    const char *GetDebugName() const override { return "HUD_DriftScore"; }
    // Only records the wish and reports success, whatever the state. Two calls before the flag is
    // cleared count as one, and nothing is shown by the call itself.
    bool ShowPerfectEntryFlasher() override {
        mPerfectEntryFlasherPending = true;
        return true;
    }

    FEObject *mCurrDriftMultiplierGroup = nullptr;
    FEObject *mCurrDriftMultiplierHeaderGroup = nullptr;
    FEObject *mCurrDriftMultiplier = nullptr;
    FEObject *mCurrDriftBonusZoneString = nullptr;
    FEMultiImage *mSpeedMultiImage = nullptr;
    FEObject *mCurrDriftAngle = nullptr;
    FEObject *mCurrDistToFriend = nullptr;
    unsigned int mMultiplier = 0;
    bool mPerfectEntryFlasherPending = false;
    bool mFlashedPosition = false;
    GRacerInfo *mRacerInfo = nullptr;
    DALRacerCommands::DriftRaceScores mDriftScoresCmd;

private:
    IPlayer *mPlayer = nullptr;
};
