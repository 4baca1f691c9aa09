/*
 * Answers numbered queries about a local player's car as a float, an int or a string. Each getter
 * first passes its arguments through IsInterfaceValid; GetFloat and GetInt then use i1 as the
 * player's settings index. GetIPlayer finds the player, the player's simable follows, and
 * QueryInterface on it or on its vehicle yields the engine, transmission or other interface. These
 * pointers are looked up afresh for each query, and a null link ends the chain as null. A false
 * return means there is no answer, though some ids treat a missing interface as a plain 0 and
 * return true.
 */
#include "Database/DAL/DALVehicle.hpp"

#include "Camera/Camera.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEOptions.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceKeys.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Render/View.hpp"

namespace {

// Factors from metres per second, the unit GetSpeed returns. The drift cap of 100 mph is therefore
// about 44.7 m/s.
constexpr float kMpsToKph = 3.6f;
constexpr float kMpsToMph = 2.23699f;
constexpr float kDriftCapMph = 100.0f;
constexpr unsigned int kEmptyText = 0x881F8EFA;

// Asks the player's simable for interface I. The result is null when there is no such player, no
// simable or no such interface, so callers need a single null test.
template <class I> I *OnSimable(int n) {
    ISimable *s = DALVehicle::GetISimable(n);
    return s ? s->QueryInterface<I>() : nullptr;
}

// Same as OnSimable, but the interface is requested from the vehicle, one step further along.
// GetIInput and GetIPerpetrator go this way.
template <class I> I *OnVehicle(int n) {
    IVehicle *v = DALVehicle::GetIVehicle(n);
    return v ? v->QueryInterface<I>() : nullptr;
}

// Forced-stop states that take the car from its driver.
bool StopsControl(char forceStop) {
    return forceStop == 1 || forceStop == 2 || forceStop == 16;
}

} // namespace

// n is matched against the player's settings index, not the position in the list. Null entries are
// skipped, and an index that no local player has gives null.
IPlayer *DALVehicle::GetIPlayer(int n) {
    for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL))
        if (p && p->GetSettingsIndex() == n)
            return p;
    return nullptr;
}

ISimable *DALVehicle::GetISimable(int n) {
    IPlayer *p = GetIPlayer(n);
    return p ? p->GetSimable() : nullptr;
}

IVehicle *DALVehicle::GetIVehicle(int n) {
    return OnSimable<IVehicle>(n);
}
IEngine *DALVehicle::GetIEngine(int n) {
    return OnSimable<IEngine>(n);
}
IEngineDamage *DALVehicle::GetIEngineDamage(int n) {
    return OnSimable<IEngineDamage>(n);
}
IInductable *DALVehicle::GetIInductable(int n) {
    return OnSimable<IInductable>(n);
}
IRaceEngine *DALVehicle::GetIRaceEngine(int n) {
    return OnSimable<IRaceEngine>(n);
}
ITransmission *DALVehicle::GetITransmission(int n) {
    return OnSimable<ITransmission>(n);
}
IHumanAI *DALVehicle::GetIHumanAI(int n) {
    return OnSimable<IHumanAI>(n);
}
IInput *DALVehicle::GetIInput(int n) {
    return OnVehicle<IInput>(n);
}
IInputPlayer *DALVehicle::GetIInputPlayer(int n) {
    return OnSimable<IInputPlayer>(n);
}
IPerpetrator *DALVehicle::GetIPerpetrator(int n) {
    return OnVehicle<IPerpetrator>(n);
}
IHud *DALVehicle::GetIHud(int n) {
    IPlayer *p = GetIPlayer(n);
    return p ? p->GetHud() : nullptr;
}

bool DALVehicle::GetFloat(int id, float &out, int i1, int i2, int i3) {
    if (!IsInterfaceValid(id, i1, i2, i3))
        return false;
    const int n = i1;
    switch (id) {
    case DAL_VEHICLE_SPEED_LOCALIZED: {
        IVehicle *v = GetIVehicle(n);
        if (!v)
            return false;
        // Unit setting 1 selects km/h and every other value mph, so 10 m/s reads as 36 or about
        // 22.4.
        out = v->GetSpeed() * (DALInt(DAL_OPTIONS_SPEEDO_UNITS) == 1 ? kMpsToKph : kMpsToMph);
        return true;
    }
    case DAL_VEHICLE_SPEED_MPS: {
        IVehicle *v = GetIVehicle(n);
        if (!v)
            return false;
        out = v->GetSpeed();
        return true;
    }
    case DAL_VEHICLE_RPM:
    case DAL_VEHICLE_REDLINE:
    case DAL_VEHICLE_MAXRPM: {
        IEngine *e = GetIEngine(n);
        if (!e)
            return false;
        out = id == DAL_VEHICLE_RPM       ? e->GetRPM()
              : id == DAL_VEHICLE_REDLINE ? e->GetRedline()
                                          : e->GetMaxRPM();
        return true;
    }
    case DAL_VEHICLE_HEAT: {
        IPerpetrator *p = GetIPerpetrator(n);
        if (!p)
            return false;
        out = p->GetHeat();
        return true;
    }
    case DAL_VEHICLE_SPEED_BREAKER: {
        // The speed breaker is never enabled (see INT_IS_SPEED_BREAKER_ENABLED).
        return false;
    }
    case DAL_VEHICLE_ENGINE_TEMP:
        return false;
    // The wheel angle is the steering input itself. It has no answer while the vehicle is being
    // animated.
    case FLT_WHEEL_ANGLE: {
        IVehicle *v = GetIVehicle(n);
        IInput *in = GetIInput(n);
        if (!v || v->IsAnimating() || !in)
            return false;
        out = in->GetControlSteering();
        return true;
    }
    case FLT_SPEED_DRIFT_CAP:
        out = kDriftCapMph;
        return true;
    // Despite the id's name the result is a fraction from 0 to 1 for forward speeds: 50 mph gives
    // 0.5, and 150 mph is first cut to 100 and gives 1.0. The factor 0.01 matches kDriftCapMph, so
    // the two must change together.
    case FLT_SPEED_PERCENT_TO_DRIFT_CAP: {
        IVehicle *v = GetIVehicle(n);
        if (!v)
            return false;
        float mph = v->GetSpeed() * kMpsToMph;
        if (mph > kDriftCapMph)
            mph = kDriftCapMph;
        out = mph * 0.01f;
        return true;
    }
    case FLT_CURRENT_BOOST_PSI:
    case FLT_MAX_BOOST_PSI: {
        IInductable *ind = GetIInductable(n);
        // A car without forced induction reads as 0 psi with a true result, so a gauge gets a
        // value rather than a failure.
        if (!ind || ind->GetInductionType() == 0) {
            out = 0.0f;
            return true;
        }
        out = id == FLT_CURRENT_BOOST_PSI ? ind->GetCurrentPSI() : ind->GetMaxPSI();
        return true;
    }
    default:
        return false;
    }
}

// Tells whether the engine speed lies in the perfect-launch window, both ends included. With a low
// end of 4000 and a range of 500, revs from 4000 to 4500 give 1. Outside staging the answer is 0
// with a true result; false is kept for a missing vehicle or race engine.
bool DALVehicle::PerfectLaunch(int &out, int n) {
    IVehicle *v = GetIVehicle(n);
    IRaceEngine *race = GetIRaceEngine(n);
    if (!v || !race)
        return false;
    out = 0;
    if (!v->IsStaging())
        return true;
    float range = 0.0f;
    const float low = race->GetPerfectLaunchRange(range);
    float rpm = 0.0f;
    // A range or low end of 0 or less means there is no window. These tests come first, so the
    // revs are fetched only when there is something to compare them with.
    if (range > 0.0f && low > 0.0f && GetFloat(DAL_VEHICLE_RPM, rpm, n, -1, -1) && low <= rpm &&
        rpm <= low + range)
        out = 1;
    return true;
}

bool DALVehicle::PlayerControlling(int &out, int n) {
    IInputPlayer *input = GetIInputPlayer(n);
    IVehicle *v = GetIVehicle(n);
    if (!input || !v)
        return false;
    // Either a blocked input or one of the forced-stop states 1, 2 and 16 is enough to answer 0.
    // Other forced-stop values leave the player in control.
    out = input->IsBlocked() || StopsControl(v->GetForceStop()) ? 0 : 1;
    return true;
}

// Looks at the view of the player's render port and compares only the head of its camera mover
// list. An empty list has to be refused first, as GetHead is dereferenced directly.
bool DALVehicle::DrivingCamera(int &out, int n) {
    IPlayer *p = GetIPlayer(n);
    View *view = p ? View::GetView(p->GetRenderPort()) : nullptr;
    if (!view || view->CameraMoverList.IsEmpty())
        return false;
    out = view->CameraMoverList.GetHead()->GetType() == CM_DRIVE_CUBIC ? 1 : 0;
    return true;
}

bool DALVehicle::GetInt(int id, int &out, int i1, int i2, int i3) {
    if (!IsInterfaceValid(id, i1, i2, i3))
        return false;
    const int n = i1;
    switch (id) {
    // A missing engine counts as having no NOS, so this query still succeeds for a player without
    // a car; INT_HAS_BOOST below works the same way.
    case INT_HAS_NOS: {
        IEngine *e = GetIEngine(n);
        out = e && e->HasNOS() ? 1 : 0;
        return true;
    }
    case INT_HAS_BOOST: {
        IInductable *ind = GetIInductable(n);
        out = ind && ind->GetInductionType() != 0 ? 1 : 0;
        return true;
    }
    case DAL_VEHICLE_GEAR: {
        ITransmission *t = GetITransmission(n);
        if (!t)
            return false;
        out = t->GetGear();
        return true;
    }
    case DAL_VEHICLE_SHIFTPOTENTIAL:
    case DAL_VEHICLE_LASTSHIFTSTATUS: {
        IVehicle *v = GetIVehicle(n);
        ITransmission *t = GetITransmission(n);
        if (!v || !t)
            return false;
        // Shift hints are held at 0 during staging, whatever the transmission reports.
        if (v->IsStaging())
            out = 0;
        else
            out = id == DAL_VEHICLE_SHIFTPOTENTIAL ? static_cast<int>(t->GetShiftPotential())
                                                   : static_cast<int>(t->GetShiftStatus());
        return true;
    }
    case DAL_VEHICLE_SHIFTING: {
        ITransmission *t = GetITransmission(n);
        if (!t)
            return false;
        out = t->IsGearChanging() ? 1 : 0;
        return true;
    }
    case DAL_VEHICLE_STAGING: {
        IVehicle *v = GetIVehicle(n);
        if (!v)
            return false;
        out = v->IsStaging() ? 1 : 0;
        return true;
    }
    case DAL_VEHICLE_IN_PERFECTLAUNCH_RANGE:
        return PerfectLaunch(out, n);
    case DAL_VEHICLE_IS_FACING_WRONG_WAY: {
        IHumanAI *ai = GetIHumanAI(n);
        if (!ai)
            return false;
        out = ai->IsFacingWrongWay() ? 1 : 0;
        return true;
    }
    case DAL_VEHICLE_IS_PLAYER_CONTROLLING:
        return PlayerControlling(out, n);
    case DAL_VEHICLE_IS_DRIVING_CAMERA:
        return DrivingCamera(out, n);
    case DAL_VEHICLE_IS_HUD_VISIBLE: {
        IHud *hud = GetIHud(n);
        out = hud && hud->IsHudVisible() ? 1 : 0;
        return true;
    }
    case DAL_VEHICLE_DAMAGE_LEVEL: {
        IPlayer *p = GetIPlayer(n);
        if (!GetISimable(n))
            return false;
        GOpponentManager *m = GOpponentManager::sOpponentManager;
        if (GIOpponent *o = m ? m->GetOpponent(p) : nullptr)
            out = static_cast<int>(o->GetDamageSeverity());
        return true;
    }
    case DAL_VEHICLE_ENGINE_BLOWN: {
        IEngineDamage *d = GetIEngineDamage(n);
        if (!d)
            return false;
        out = d->IsBlown() ? 1 : 0;
        return true;
    }
    // These three ids share one vehicle lookup. Both keys are unsigned hashes cast to int, so
    // large ones come out negative and must be cast back before they are compared as unsigned.
    case DAL_VEHICLE_DESTROYED:
    case DAL_VEHICLE_CAR_ID_HASH:
    case DAL_VEHICLE_STOCK_CAR_ID_HASH: {
        IVehicle *v = GetIVehicle(n);
        if (!v)
            return false;
        if (id == DAL_VEHICLE_DESTROYED)
            out = v->IsDestroyed() ? 1 : 0;
        else
            out = static_cast<int>(id == DAL_VEHICLE_CAR_ID_HASH ? v->GetVehicleKey()
                                                                 : v->GetStockVehicleKey());
        return true;
    }
    case INT_IS_NOS_ENABLED: {
        const GRaceCustom *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
        // Only a startup race that turns NOS off gives 0. With no race database or no startup
        // race, NOS counts as enabled.
        out = race && !race->mNosEnabled ? 0 : 1;
        return true;
    }
    case INT_IS_SPEED_BREAKER_ENABLED:
        out = 0;
        return true;
    case INT_IS_REVOLUTION_WHEEL_VISIBLE: {
        IPlayer *p = GetIPlayer(n);
        PlayerSettings *s = p ? p->GetSettings() : nullptr;
        if (!s || s->GetControllerAttribs(PlayerSettings::CA_DRIVING, false) == 0)
            return false;
        out = 0;
        return true;
    }
    case INT_IS_REVOLUTION_WHEEL_IN_RANGE:
        out = 1;
        return true;
    case INT_IS_MANUAL_TRANSMISSION: {
        // Option values 1 and 2 both count as manual. The option is read with index 0 and not with
        // n, so the answer does not depend on the player asked about.
        int transmission = 0;
        gTheDALManager.GetInt(DAL_OPTIONS_TRANSMISSION, transmission, 0, -1, -1);
        out = transmission == 1 || transmission == 2 ? 1 : 0;
        return true;
    }
    case INT_IS_DRAG_STAGING: {
        IVehicle *v = GetIVehicle(n);
        out = v && v->IsDragStaging() ? 1 : 0;
        // Without a vehicle out is still written as 0, but the false result tells the caller that
        // there was no car to ask.
        return v != nullptr;
    }
    case INT_IS_SHARED_BLUEPRINT:
        out = 0;
        return true;
    default:
        return false;
    }
}

// Writes the localized name of the current career car. It compares that car's handle with the
// handles in the career slots, taking the slots of the career or non-career set according to the
// current hub.
bool DALVehicle::PlayerCarName(char *buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return false;
    // The buffer is emptied before the hub check, so a caller that ignores a false result still
    // reads a valid, empty string. A null buffer or a size of 0 is refused earlier, as there would
    // be no room for the terminator.
    buffer[0] = '\0';
    int careerCar = 0;
    gTheDALManager.GetInt(DAL_CAREER_CAR, careerCar, -1, -1, -1);
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return false;
    using namespace FE::Career;
    const eHubType hubType = hub->IsCareerHub() ? HUBTYPE_CAREER : HUBTYPE_NONCAREER;
    // The name stays kEmptyText when there is no career object or no slot holds the car; the text
    // is still looked up and the result is true. If two slots hold the same handle, the later one
    // decides, as the loop does not stop at a match.
    unsigned int name = kEmptyText;
    if (FECareer *career = FECareer::sInstance)
        for (int slot = INT_GRIP_CAR; slot <= INT_BACKUP_CAR; ++slot) {
            const auto s = static_cast<DAL_HUB_CARS>(slot);
            if (career->GetCarHandle(0, hubType, s) == static_cast<uint32_t>(careerCar))
                name = career->GetCarNameHash(0, hubType, s);
        }
    Localize::GetLocalizedString(buffer, static_cast<unsigned int>(bufferSize), name);
    return true;
}

bool DALVehicle::GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) {
    if (!IsInterfaceValid(id, i1, i2, i3))
        return false;
    switch (id) {
    // Blueprint ids have no string to give, in line with INT_IS_SHARED_BLUEPRINT, which answers 0.
    // The buffer is left untouched here.
    case STR_BLUEPRINT_GUID:
        return false;
    case STR_CURRENT_PLAYER_CAR_NAME:
        return PlayerCarName(buffer, bufferSize);
    default:
        return false;
    }
}
