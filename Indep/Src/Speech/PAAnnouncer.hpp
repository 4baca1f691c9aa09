#pragma once
// The announcer: the voice of the race. Each of its event operations fills
// one speech event structure with the speaker and the situation's values
// and schedules it with the speech manager. What it remembers between races
// lives in the persistent speech data.

#include "QivXSound/SND_GEN/SpeechEvents.hpp"
#include "Speech/VoiceActor.hpp"

#include <cstdint>

class GCharacter;
class GRacerInfo;

namespace Attrib {
class Collection;
}

namespace Speech {
// What GetRuriRacerInfo answers of a character.
enum SpeechRacerInfo {
    eRacerName = 0,
    eRacerTeam = 1,
    eRacerMaleOrFemale = 2,
};
} // namespace Speech

class PAAnnouncer : public VoiceActor {
public:
    enum BestOppValue {
        eDragDist = 0,
        eWheelieDist = 1,
        ePoints = 2,
    };

    explicit PAAnnouncer(int speakerID = 0)
        : VoiceActor(speakerID, HSIMABLE{}), mPlayerRaceDisqualifyReason(-1), mPlayerDriftProgress(0) {}
    ~PAAnnouncer() override {}
    // The announcer follows no simulated object.
    void Update() override {}

    // The race-intro cut scene's sound event: one pre-race topic as a pair
    // of lines.
    virtual void TriggerNISSpeech(int spchEventID);
    void StorePreRaceEvents(bool testHistory);
    bool CanPlayPreRaceEvent(SPCHType_1_EventID eventID);
    void StorePreRaceEventsPlayed(SPCHType_1_EventID eventID);
    void PlayPreRaceSpeech();
    bool IsTournament() const;
    int GetRuriRivalMakes(SPCHType_1_EventID eventID);
    int GetRuriFishOutOfWater();
    int GetRuriCarGenerations(SPCHType_1_EventID eventID);
    int GetRuriCarsSameMake(SPCHType_1_EventID eventID);
    int Play_PreAa();
    int Play_PreAb();
    void Play_PreBa_PreBb();
    int Play_PreMAa();
    int Play_PreMAb();
    int Play_PreHandiA();
    int Play_PreHandiB();
    int Play_PreHa();
    int Play_PreHb();
    int Play_PreDa();
    int Play_PreDb();
    int Play_PreEa();
    int Play_PreEb();
    int Play_PreCa();
    int Play_PreCb();
    int Play_PreFa();
    int Play_PreFb();

    // Race and hub opponents.
    void StoreRaceOpponents();
    void StoreNamedHubOpponents();
    unsigned int GetRandomNamedRaceOpponentKey(SPCHType_1_EventID eventID);
    bool IsRacerAGhost(unsigned int racerAttribKey);
    bool IsKingOpponentInRace();
    bool HaveSamplesForThisRacer(SPCHType_1_EventID eventID, Ruri::Type_Name racerName);
    int GetRuriRacerInfo(unsigned int gCharacterRacerKey, Speech::SpeechRacerInfo infoRequested);
    const Attrib::Collection *GetPlayerCarAudioCollection();
    unsigned int GetOpponentCarAudioCollectionKey(unsigned int opponentAttribKey);
    void ResetSpeechInfoFromLastRace() {}

    // The situation as parameter values; 0 without what each needs.
    int GetRuriRaceMode() const;
    int GetRuriRaceCount() const;
    int GetRuriNumRacers() const;
    int GetRuriCarClass(int carClass) const;
    int GetRuriGirlOrLight() const;
    int GetRuriBurnout() const;
    int GetRuriLeaderCurrentLap() const;
    int GetRuriPlayerSpeed() const;
    int GetRuriDriftAngle(float playerDriftAngle) const;
    int GetRuriDriftSpeed(float playerSpeedMPH, float idealCornerSpeed) const;
    int GetRuriScoreCompare() const;
    int GetRuriPlayerDriftProgress() const;
    int GetRuriPlayerInCornerId() const;
    int GetRuriCrashSeverity(int damageLevel) const;
    int GetRuriDisqualifier() const;
    int GetRuriWinMargin(float winLoseTimeDiff) const;
    static int GetRuriRacerName(const GCharacter *character);
    static int GetRuriRacerTeam(const GCharacter *character);
    static int GetRuriRacerMaleOrFemale(const GCharacter *character);

    // Start of the race.
    int Play_CountDown();
    int Play_DragTree();
    int StartRace();
    // The player's racer is ready: the flag or the light tree starts it.
    void NISFlagGirlStart();

    // During the race.
    void Play_Crash(int crashType, int severityLevel, int numCars);
    int Play_InCrashA(int crashType, int severityLevel);
    int Play_InCrashB(int severityLevel, int numCars);
    int Play_InSpin();
    int Play_InIdle();
    int Play_OffTrack();
    int Play_LostOffTrack();
    int Play_GripFiller();
    int Play_GripRaceProgress(Ruri::Type_GripRaceComplete gripRaceCompletePoint);
    bool PlayerIsRaceLeader() const;
    void RacerTotalled(HSIMABLE hSimableRacer);
    void SetPlayerDriftProg(int playerDriftProg) { mPlayerDriftProgress = playerDriftProg; }
    void GripLapFinished();
    void OffTheLine(float wheelieAngle);
    void DragRaceHalfComplete();
    float GetBestOpponentHeatResult(BestOppValue valueToGet) const;
    void CornerTriggerEnter(HSIMABLE hSimableRacer, uint32_t gCollectionKey);
    // Drag staging: the burnout line.
    void EnterStaging() { Play_DragBurn(); }
    int Play_DragBurn();

    // After the race and in the hub.
    void RaceFinished();
    void RaceDone() {}
    void PlayerDisqualified(int disqualifyReason);
    void ExitEvent();
    // The hub greeting: a chain of lines from the last race (or the map),
    // then the closing lines.
    void EnterHub();
    int PlayHub_Int();
    int PlayHub_E();
    int PlayHub_Exit();
    bool HasTriggeredInThisHub(SPCHType_1_EventID eventID) const;
    void SetHubThisEventTriggeredInLast(SPCHType_1_EventID eventID);
    bool CanPlayHub_NO();
    bool CanPlayHub_CrrProg();
    int CanPlayHub_SDInvite();
    int CanPlayHub_EliteInvt();
    int CanPlayHub_Ba();
    int CanPlayHub_EntDefeat();
    // The first of the player's cars new to this hub whose car type has not
    // been announced: its type field (1 to 3), type value and car class.
    bool CanPlayHub_Cc(int &index, int &carType, int &carClass);
    bool ExceedSDHubRepValue() const;
    bool ExceedEliteHubRepValue() const;
    bool FirstHubInNewTier() const;
    bool PlayerBringsNewCarToHub() const;
    int GetKingsDefeated() const;
    int GetRepPointValue(bool showdown) const;
    int GetRuriHubsOwned() const;
    int GetWinLoseRatio() const;
    int GetKingHubID() const;
    int GetShowdownHubID() const;
    int GetTracksOwned(SPCHType_1_EventID eventID) const;
    unsigned int GetNumRacesWonInThisHub(unsigned &totalNumRaces) const;
    int GetRuriTeamToTalkAbout();
    int GetRuriFirstSub() const;
    int GetRuriConsecPinks() const;
    void HubRaceChain(bool &askedEntDefeat);
    void HubMapChain();
    // The showdown or elite invitation when its value is new; true when played.
    bool PlayInvitation(bool showdown);
    void PostRaceSpeechFlow();
    bool JustFinishedFinalHeat() const;
    bool PlayerWonTournament() const;
    bool PlayerSetTrackRecord() const;
    bool IsPinkSlipRace() const;
    int RacerEventRanking(int racerNum);
    int RacerEventGroup(int racerNum);
    GRacerInfo *GetSecondPlaceRacerInfo();
    // The gap in seconds to the racer next in the result (the second when
    // the player won, the winner when not); false without that racer.
    bool GetFinishMargin(float &margin) const;
    int GetRuriWinnerName();
    int GetRuriNamedWinnerOfLastRace() const;
    int GetOrgBody() const;
    int GetRuriTrackRegion() const;
    int Play_DgDisq();
    int Play_PstDisqA();
    int Play_PstDisqB();
    int Play_PstDisqC();
    int Play_PstDragTrnyA();
    int Play_PstDragTrnyB();
    int Play_PstDriftTrnyA();
    int Play_PstDriftTrnyB();
    int Play_PstExit();
    int Play_PstWheelie();
    int Play_PstWinner();
    int Play_PstWoohoo();
    int Play_PstTrackRec();
    int Play_PstWinDrift();
    int Play_PstWinDrag();
    int Play_PstWinGrip(float winLoseTimeDiff);

    int mPlayerRaceDisqualifyReason;
    int mPlayerDriftProgress;
};
