#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/DAL/DALOptionsTables.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "Database/FEOptions.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

namespace DALOptionsCommands {

namespace {

enum Family { SPEED, GRIP, DRAG, DRIFT, NONE };

Family FamilyOf(int type) {
    if (type >= 0 && type <= 5)
        return SPEED;
    if (type >= 6 && type <= 14)
        return GRIP;
    if (type >= 16 && type <= 21)
        return DRAG;
    if (type >= 23 && type <= 31)
        return DRIFT;
    return NONE;
}

// The running race's type; the race of the current event would come first,
// but events carry no race yet.
int RaceType() {
    return GRaceStatus::fObj ? GRaceStatus::GetRaceType() : -1;
}

PlayerSettings *SettingsOf(IPlayer *player) {
    return player ? player->GetSettings() : nullptr;
}

} // namespace

void GetTransmission::Execute() {
    const Family family = FamilyOf(RaceType());
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    if (!s) {
        *mpResult = 0;
        return;
    }
    switch (family) {
    case SPEED:
        *mpResult = s->SpeedTransmission;
        break;
    case GRIP:
        *mpResult = s->GripTransmission;
        break;
    case DRAG:
        // A drag race is never automatic.
        *mpResult = s->DragClutch == 1 ? 2 : 1;
        break;
    case DRIFT:
        *mpResult = s->DriftTransmission;
        break;
    default:
        *mpResult = 0;
        break;
    }
}

void GetCameraType::Execute() {
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    if (!s || !GRaceStatus::fObj) {
        *mpResult = PSC_FAR;
        return;
    }
    switch (FamilyOf(RaceType())) {
    case SPEED:
        *mpResult = s->SpeedCarCamera;
        break;
    case GRIP:
        *mpResult = s->GripCarCamera;
        break;
    case DRAG:
        *mpResult = s->DragCarCamera;
        break;
    case DRIFT:
        *mpResult = s->DriftCarCamera;
        break;
    default:
        *mpResult = s->CurCam;
        break;
    }
}

void GetTractionControl::Execute() {
    const Family family = FamilyOf(RaceType());
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    if (!s) {
        *mpResult = 0;
        return;
    }
    *mpResult = family == SPEED   ? s->SpeedTractionControl
                : family == GRIP  ? s->GripTractionControl
                : family == DRIFT ? s->DriftTractionControl
                                  : 0;
}

void GetElectronicControl::Execute() {
    const Family family = FamilyOf(RaceType());
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    if (!s) {
        *mpResult = 0;
        return;
    }
    *mpResult = family == SPEED   ? s->SpeedElectronicControl
                : family == GRIP  ? s->GripElectronicControl
                : family == DRIFT ? s->DriftElectronicControl
                                  : 0;
}

void GetABSBreaks::Execute() {
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    *mpResult = s ? s->GripBrakes : 0;
}

void GetOptionRange::Execute() {
    mMin = 0.0f;
    mMax = 1.0f;
    mIncVal = 0.05f;
}

void GetPercentOptionString::Execute() {
    if (!mGetVal || mGetLen <= 0)
        return;
    // The format is the language's own; the value goes in typed, never as a
    // format of its own.
    const float percent = mVal * 100.0f;
    FE::String::LocSNPrintf(mGetVal, mGetLen,
                            Localize::GetLocalizedString(DALOptionsTables::kPercentFormatKey),
                            static_cast<double>(percent));
}

} // namespace DALOptionsCommands
