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
    Ruri::CountDown__Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::CountDown__Id, Ruri::gCountDown__Handle, this);
}

int PAAnnouncer::Play_DragTree() {
    Ruri::DragTree__Struct s{};
    s.SpkrID = GetSpeakerID();
    s.GirlOrLight = static_cast<Ruri::Type_GirlOrLight>(GetRuriGirlOrLight());
    return Manager::ScheduleSpeech(s, Ruri::DragTree__Id, Ruri::gDragTree__Handle, this);
}

int PAAnnouncer::StartRace() {
    mPlayerDriftProgress = 0;
    if (!GRaceStatus::Exists())
        return Speech::eNO_RACE_STATUS;
    Ruri::In_Start_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.RecentRM = static_cast<Ruri::Type_RecentRM>(GetRuriRaceMode());
    s.NumberOfCars = static_cast<Ruri::Type_NumberOfCars>(GetRuriNumRacers());
    return Manager::ScheduleSpeech(s, Ruri::In_Start_Id, Ruri::gIn_Start_Handle, this);
}

int PAAnnouncer::Play_PstWinner() {
    Ruri::Pst_Winner_Struct s{};
    s.SpkrID = GetSpeakerID();
    s.Name = Ruri::Type_Name_Player;
    return Manager::ScheduleSpeech(s, Ruri::Pst_Winner_Id, Ruri::gPst_Winner_Handle, this);
}

int PAAnnouncer::Play_PstDisqC() {
    Ruri::Pst_DisqC_Struct s{};
    s.SpkrID = GetSpeakerID();
    return Manager::ScheduleSpeech(s, Ruri::Pst_DisqC_Id, Ruri::gPst_DisqC_Handle, this);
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
