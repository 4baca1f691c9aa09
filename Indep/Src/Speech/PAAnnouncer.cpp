#include "Speech/PAAnnouncer.hpp"

#include "QivXSound/Stream/SpeechManager.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

using Speech::Manager;

int PAAnnouncer::GetRuriNumRacers() const {
    const int n = GRaceStatus::Exists() ? GRaceStatus::Get().GetNumRacers() : 0;
    if (n <= 1)
        return Ruri::Type_NumberOfCars_One;
    return n == 2 ? Ruri::Type_NumberOfCars_Two : Ruri::Type_NumberOfCars_MoreThanOne;
}

int PAAnnouncer::GetRuriGirlOrLight() const {
    return Ruri::Type_GirlOrLight_Light_tree;
}

int PAAnnouncer::GetRuriRaceMode() const {
    return Ruri::Type_RecentRM_grip;
}

int PAAnnouncer::Play_CountDown() {
    Ruri::CountDown_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::CountDown_Id, Ruri::gCountDown_Handle, this);
}

int PAAnnouncer::Play_DragTree() {
    Ruri::DragTree_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    return Manager::ScheduleSpeech(s, Ruri::DragTree_Id, Ruri::gDragTree_Handle, this);
}

int PAAnnouncer::StartRace() {
    mPlayerDriftProgress = 0;
    if (!GRaceStatus::Exists())
        return Speech::eNO_RACE_STATUS;
    Ruri::In_StartStruct s{};
    s.SpkrID = GetSpeakerID();
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::In_StartId, Ruri::gIn_StartHandle, this);
}

int PAAnnouncer::Play_PstWinner() {
    Ruri::Pst_WinnerStruct s{};
    s.SpkrID = GetSpeakerID();
    s.Name = Ruri::Type_Name_Player;
    return Manager::ScheduleSpeech(s, Ruri::Pst_WinnerId, Ruri::gPst_WinnerHandle, this);
}

int PAAnnouncer::Play_PstDisqC() {
    Ruri::Pst_DisqCStruct s{};
    s.SpkrID = GetSpeakerID();
    return Manager::ScheduleSpeech(s, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, this);
}

void PAAnnouncer::NISFlagGirlStart() {
    if (GetRuriRaceMode() == Ruri::Type_RecentRM_drag)
        Play_DragTree();
    else
        Play_CountDown();
}

void PAAnnouncer::RaceFinished() {
    if (GRaceStatus::Exists() && GRaceStatus::Get().GetPlayerWon())
        Play_PstWinner();
}
