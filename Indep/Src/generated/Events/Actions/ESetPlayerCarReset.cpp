/*
 * Sets the position and direction the first player vehicle resets to, taken either from the
 * vehicle's current transform or from a trigger.
 */
#include "generated/Events/ESetPlayerCarReset.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "World/common/WTrigger.hpp"

void ESetPlayerCarReset::OnProcess() {
    IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
    IResetable *reset = vehicle ? vehicle->QueryInterface<IResetable>() : nullptr;
    if (!reset)
        return;
    if (fUseTrigger == 0) {
        ISimable *simable = vehicle->GetSimable();
        if (!simable)
            return;
        UMath::Matrix4 m;
        simable->GetTransform(m);
        // Row 3 of the transform is the position, row 2 the direction.
        reset->SetResetPosition(UMath::Vector3(m.v3.x, m.v3.y, m.v3.z),
                                UMath::Vector3(m.v2.x, m.v2.y, m.v2.z));
    } else if (fTrigger) {
        const UMath::Vector4 &p = fTrigger->fPosRadius;
        const UMath::Vector4 &f = fTrigger->fMatRow2Length;
        // Placed 1 unit above the trigger's position, so y 12 becomes 13. With no trigger the
        // reset position is left alone.
        reset->SetResetPosition(UMath::Vector3(p.x, p.y + 1.0f, p.z), UMath::Vector3(f.x, f.y, f.z));
    }
}
