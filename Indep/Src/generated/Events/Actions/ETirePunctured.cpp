/*
 * Sends a gameplay moment from the position of the punctured wheel, but only when the car belongs
 * to a player.
 */
#include "generated/Events/ETirePunctured.hpp"

#include "Generated/Messages/MGamePlayMoment.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IChassis.hpp"

void ETirePunctured::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    // Tested before the chassis is asked, so an index of 4 or more never reaches GetWheelPos.
    if (!simable || fIndex >= 4 || !simable->IsPlayer())
        return;
    IChassis *chassis = simable->QueryInterface<IChassis>();
    if (!chassis)
        return;
    const UMath::Vector3 &wheel = chassis->GetWheelPos(fIndex);
    // The moment carries the car's handle value where a world id would go.
    MGamePlayMoment moment(UMath::Vector4(wheel.x, wheel.y, wheel.z, 1.0f), UMath::Vector4::kZero,
                           UMath::Vector4::kZero, static_cast<uint32_t>(fhSimable), 0);
    moment.Send(EventSys::Hash32("TireBlo"));
}
