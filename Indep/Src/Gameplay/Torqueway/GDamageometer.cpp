/*
 * Follows how badly each racer's car is hurt. A damage message reaches OnDamageDetected, which
 * compares the car's present value with the level last stored in the racer's opponent, warns a
 * player, damages a wheel when the total-loss mark is crossed, and hands the value to
 * CheckIfRacerIsTotalled, which stores it and may total the racer. The opponent holds two levels:
 * the current one and the one the race began with. The GoingInto methods set, read or repair these
 * at each change between race day and race.
 */
#include "Gameplay/Torqueway/GDamageometer.hpp"

#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyCarRepaired.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"

bool g_DisableTotalledState = false;

namespace {

// Racers exist only while there is a race status. Without one the racer helpers below read 0 and
// their writes do nothing.
GRacerInfo *RacerOf(const ISimable *car) {
    return car && GRaceStatus::Exists() ? GRaceStatus::Get().GetRacerInfo(car) : nullptr;
}

bool InChallengeHub() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    return hub && hub->IsChallenge();
}

} // namespace

GIOpponent *GetOpponentForRacer(ISimable *car) {
    const GRacerInfo *racer = RacerOf(car);
    return racer ? racer->GetOpponent() : nullptr;
}

float GetOpponentDamage(GIOpponent *opponent) {
    return opponent ? opponent->GetDamageLevel() : 0.0f;
}

float GetOpponentInitialDamage(GIOpponent *opponent) {
    return opponent ? opponent->GetInitialDamageLevel() : 0.0f;
}

void SetOpponentDamage(GIOpponent *opponent, float damage) {
    if (opponent)
        opponent->SetDamageLevel(damage);
}

void SetOpponentInitialDamage(GIOpponent *opponent, float damage) {
    if (opponent)
        opponent->SetInitialDamageLevel(damage);
}

float GetRacerDamageLevel(ISimable *car) {
    return GetOpponentDamage(GetOpponentForRacer(car));
}

void SetRacerDamageLevel(ISimable *car, float damage) {
    SetOpponentDamage(GetOpponentForRacer(car), damage);
}

void SetRacerInitialDamageLevel(ISimable *car, float damage) {
    SetOpponentInitialDamage(GetOpponentForRacer(car), damage);
}

GDamageometer::GDamageometer() {
    mMsgDamageNotify = Zodeze::Handler::MemberHandler<MNotifyCarDamage, GDamageometer>(
                           this, &GDamageometer::OnDamageDetected)
                           ._AddToPort(CareerStatsKeys::kDamagePort);
}

GDamageometer::~GDamageometer() {
    Zodeze::Handler::Destroy(mMsgDamageNotify);
}

void GDamageometer::OnDamageDetected(const MNotifyCarDamage &msg) {
    ISimable *car = FindSimable(msg.GetRacer());
    IAttachmentSystem *attachments = car ? car->QueryInterface<IAttachmentSystem>() : nullptr;
    if (!attachments)
        return;
    const float now = attachments->GetCarDamageValue();
    // This is still the level from before the hit. CheckIfRacerIsTotalled overwrites it at the
    // end, so every crossing has to be tested before that call.
    const float old = GetRacerDamageLevel(car);
    if (car->IsPlayer()) {
        // Only a hit that takes the level from below a mark to the mark or beyond counts. One that
        // passes both marks shows the heavy warning alone.
        const bool crossed = (old < EventKeys::kLevel1Damage && EventKeys::kLevel1Damage <= now) ||
                             (old < EventKeys::kLevel2Damage && EventKeys::kLevel2Damage <= now);
        if (crossed) {
            const bool heavy = now >= EventKeys::kLevel2Damage;
            FEngHud::ShowFlasher(
                heavy ? CareerStatsKeys::kHeavyDamageText : CareerStatsKeys::kLightDamageText,
                bStringHash(heavy ? CareerStatsKeys::kHeavyDamageIcon : CareerStatsKeys::kLightDamageIcon),
                MESSAGE_PRIORITY_TWO, car->GetPlayer(), false);
        }
    }
    if (old < EventKeys::kTotalledDamage && EventKeys::kTotalledDamage <= now) {
        if (IWheelDamage *wheels = car->QueryInterface<IWheelDamage>()) {
            const uint32_t dir = msg.GetDamageDirectionFlag();
            // Direction bit 2 adds 1 and bit 8 adds 2, which gives a wheel from 0 to 3: flags 8
            // give wheel 2, flags 10 give wheel 3.
            wheels->DamageWheel(((dir & 2u) ? 1u : 0u) + ((dir & 8u) ? 2u : 0u));
        }
    }
    CheckIfRacerIsTotalled(car, now);
}

void GDamageometer::CheckIfRacerIsTotalled(ISimable *car, float damage) {
    if (g_DisableTotalledState)
        return;
    GRacerInfo *racer = RacerOf(car);
    // A racer who has completed the race keeps the level it finished with.
    if (!racer || racer->IsFinishReason(GRacerInfo::kReason_Completed))
        return;
    GIOpponent *opponent = racer->GetOpponent();
    // Stored before the tests below, so the level also keeps up in multiplayer and for a racer who
    // is already totalled.
    SetOpponentDamage(opponent, damage);
    if (DALInt(INT_EVENT_IS_MULTIPLAYER) || damage < EventKeys::kTotalledDamage ||
        racer->IsFinishReason(GRacerInfo::kReason_Totalled))
        return;
    const int type = GRaceStatus::GetRaceType();
    const GIArtificalOpponent *ai = opponent ? opponent->QueryInterface<GIArtificalOpponent>() : nullptr;
    // In the drift race types an AI opponent is never totalled here, though its damage has been
    // stored.
    if (ai && type >= GRace::kRaceType_Drift_Min && type < GRace::kRaceType_Drift_Max)
        return;
    racer->TotalVehicle();
    if (ai && GOpponentManager::sOpponentManager)
        GOpponentManager::sOpponentManager->OpponentTotalled(ai->GetCharacterKey());
}

// Clears the current level but leaves the initial one. The message goes out in either case; only
// the attachment reset depends on g_AttachmentInPhysics.
void GDamageometer::RepairDamage(ISimable *car) {
    if (!car)
        return;
    SetRacerDamageLevel(car, 0.0f);
    MNotifyCarRepaired(car->GetOwnerHandle()).Post(EventSys::Hash32("Gameplay"));
    if (g_AttachmentInPhysics)
        if (IDamageReset *reset = car->QueryInterface<IDamageReset>())
            reset->ResetDamage();
}

void GDamageometer::RepairCareerDamage(ISimable *car) {
    if (!car)
        return;
    SetRacerDamageLevel(car, 0.0f);
    SetRacerInitialDamageLevel(car, 0.0f);
    MNotifyCarRepaired(car->GetOwnerHandle()).Post(EventSys::Hash32("Gameplay"));
    if (g_AttachmentInPhysics)
        if (IDamageReset *reset = car->QueryInterface<IDamageReset>())
            reset->ResetDamage();
}

float GDamageometer::GetDamageForResults(GIOpponent *opponent) {
    // Damage brought into the race is taken off first: a car that starts at a quarter of the
    // totalled level and ends at three quarters gives 0.5.
    const float d = GetOpponentDamage(opponent) - GetOpponentInitialDamage(opponent);
    return d > EventKeys::kTotalledDamage ? 1.0f : d / EventKeys::kTotalledDamage;
}

// Outside a challenge the stored damage becomes both the current and the initial level, so the
// results count only what the race adds. A challenge ignores it and starts repaired.
float GDamageometer::GoingIntoRaceFromHub(GIOpponent *opponent, float stored) {
    if (!opponent)
        return 0.0f;
    if (!InChallengeHub()) {
        if (stored == 0.0f)
            opponent->RepairCareerDamage();
        else
            opponent->SetDamageLevel(stored);
        opponent->SetInitialDamageLevel(stored);
    } else {
        opponent->RepairCareerDamage();
    }
    return opponent->GetDamageLevel();
}

float GDamageometer::GoingIntoHubFromRace(GIOpponent *opponent) {
    if (!opponent)
        return 0.0f;
    // The repair comes before the level is read below, so a challenge does not carry its race
    // damage back.
    if (InChallengeHub())
        opponent->RepairCareerDamage();
    const GHub *hub = GTorquewayGame::CurrentHub();
    // Practice hands back the level the race began with, so damage taken while practising is not
    // carried on.
    return hub && hub->GetPracticeMode() ? opponent->GetInitialDamageLevel() : opponent->GetDamageLevel();
}

// Engine damage is repaired for every opponent, the rest only for local AI ones. A totalled AI
// opponent stays totalled for the next race unless a king is present.
void GDamageometer::GoingIntoRaceFromRace(GIOpponent *opponent) {
    if (!opponent)
        return;
    opponent->RepairEngineDamage();
    if (!opponent->QueryInterface<GILocalArtificalOpponent>())
        return;
    if (opponent->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled &&
        !GOpponentManager::IsKingPresent())
        return;
    opponent->RepairDamage();
}
