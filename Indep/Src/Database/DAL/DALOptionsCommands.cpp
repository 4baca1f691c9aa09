/*
 * Answers option queries whose result depends on the player, the race family or a table of
 * choices. The driving-aid commands mostly go through WriteByFamily, which finds the family and
 * the player's settings and lets a small lambda pick the field. The camera and brake commands read
 * the settings directly because their fallbacks or selection differ. The remaining commands give a
 * slider range, append a list option's choices and format a percentage. Results go out through
 * pointers given at construction, except the range, which stays in the command's own fields.
 */
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/DAL/DALOptionsTables.hpp"
#include "Database/DAL/DALOptionListsTable.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "Database/FEOptions.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

namespace DALOptionsCommands {

namespace {

// The race of the current event would come first, but events carry no race yet.
eRaceFamily Family() {
    return GetCurrentRaceFamily();
}

// A field per family (drag and none give 0), or 0 without settings.
template <class Pick> void WriteByFamily(IPlayer *player, int *result, Pick pick) {
    const eRaceFamily family = Family();
    if (!result)
        return;
    // A null player and a player without settings end alike, so pick can take a reference. The
    // caller can't tell this 0 from a stored 0.
    PlayerSettings *s = player ? player->GetSettings() : nullptr;
    *result = s ? pick(*s, family) : 0;
}

PlayerSettings *SettingsOf(IPlayer *player) {
    return player ? player->GetSettings() : nullptr;
}

} // namespace

void GetTransmission::Execute() {
    WriteByFamily(mpPlayer, mpResult, [](const PlayerSettings &s, eRaceFamily f) -> int {
        switch (f) {
        case RACE_FAMILY_SPEED:
            return s.SpeedTransmission;
        case RACE_FAMILY_GRIP:
            return s.GripTransmission;
        case RACE_FAMILY_DRAG:
            return s.DragClutch == 1 ? 2 : 1; // a drag race is never automatic
        case RACE_FAMILY_DRIFT:
            return s.DriftTransmission;
        default:
            return 0;
        }
    });
}

void GetCameraType::Execute() {
    if (!mpResult)
        return;
    PlayerSettings *s = SettingsOf(mpPlayer);
    // The fallback here is PSC_FAR, and it also applies while no race status object exists, even
    // if the player has settings.
    if (!s || !GRaceStatus::fObj) {
        *mpResult = PSC_FAR;
        return;
    }
    // CameraField may give null for a family, in which case the general CurCam is reported.
    const uint8_t *field = s->CameraField(Family());
    *mpResult = field ? static_cast<int>(*field) : static_cast<int>(s->CurCam);
}

void GetTractionControl::Execute() {
    WriteByFamily(mpPlayer, mpResult, [](const PlayerSettings &s, eRaceFamily f) -> int {
        return f == RACE_FAMILY_SPEED   ? s.SpeedTractionControl
               : f == RACE_FAMILY_GRIP  ? s.GripTractionControl
               : f == RACE_FAMILY_DRIFT ? s.DriftTractionControl
                                        : 0;
    });
}

void GetElectronicControl::Execute() {
    WriteByFamily(mpPlayer, mpResult, [](const PlayerSettings &s, eRaceFamily f) -> int {
        return f == RACE_FAMILY_SPEED   ? s.SpeedElectronicControl
               : f == RACE_FAMILY_GRIP  ? s.GripElectronicControl
               : f == RACE_FAMILY_DRIFT ? s.DriftElectronicControl
                                        : 0;
    });
}

void GetABSBreaks::Execute() {
    if (!mpResult)
        return;
    // The race family plays no part here: GripBrakes is the answer in any race.
    PlayerSettings *s = SettingsOf(mpPlayer);
    *mpResult = s ? s->GripBrakes : 0;
}

// The range doesn't depend on mDalId: 0 to 1 in steps of 0.05, so 20 steps from end to end.
void GetOptionRange::Execute() {
    mMin = 0.0f;
    mMax = 1.0f;
    mIncVal = 0.05f;
}

// Appends without clearing, so running it twice on one list adds the choices twice.
void GetOptionList::Execute() {
    if (!mpOptions)
        return;
    for (const DALOptionsTables::OptionListBuilder &b : DALOptionsTables::kOptionListBuilders) {
        bool serves = false;
        for (int i = 0; i < b.mNumIds && !serves; ++i)
            serves = b.mIds[i] == mDalId;
        if (!serves)
            continue;
        // Starting at 0 means that a lookup which writes nothing counts as single screen, and the
        // single-screen choices stay in.
        int splitScreen = 0;
        gTheDALManager.GetInt(INT_IS_SPLIT_SCREEN, splitScreen, -1, -1, -1);
        for (int i = 0; i < b.mNumChoices; ++i) {
            const DALOptionsTables::OptionChoice &c = b.mChoices[i];
            if (c.mSingleScreenOnly && splitScreen != 0)
                continue;
            mpOptions->AddTail(new FETreeOptionItem(Localize::GetLocalizedString(c.mTextKey), c.mValue));
        }
        // The first builder that lists the id wins; later ones naming the same id are not
        // consulted.
        return;
    }
}

void GetPercentOptionString::Execute() {
    if (!mGetVal || mGetLen <= 0)
        return;
    // The format is the language's own; the value goes in typed, never as a
    // format of its own.
    const float percent = mVal * 100.0f;
    // A stored 0.25 reaches the format as 25.0. Nothing clamps or rounds it beforehand, so 1.5
    // would arrive as 150.0.
    FE::String::LocSNPrintf(mGetVal, mGetLen,
                            Localize::GetLocalizedString(DALOptionsTables::kPercentFormatKey),
                            static_cast<double>(percent));
}

} // namespace DALOptionsCommands
