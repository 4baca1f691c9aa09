/*
 * Sends a gameplay moment message to "MomentStrm", hashing the attribute name into a key only if
 * the event came without one.
 */
#include "generated/Events/EMomentStrm.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/Messages/MGamePlayMoment.hpp"

void EMomentStrm::OnProcess() {
    if (fAttribKey.Value == 0 && fAttribStrm)
        fAttribKey = EventSys::Hash32(Attrib::StringToKey(fAttribStrm));
    MGamePlayMoment moment(fPosition, fVector, fVelocity, fWorldID, fAttribKey.Value);
    moment.Send(EventSys::Hash32("MomentStrm"));
}
