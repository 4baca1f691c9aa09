/*
 * Looks up a surface by name and sends its collection key to Gameplay; an unknown surface is sent
 * as 0.
 */
#include "generated/Events/ESurfaceEffect.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Generated/Messages/MNotifySurfaceFX.hpp"
#include "Sim/common/SimSurface.hpp"

void ESurfaceEffect::OnProcess() {
    const Attrib::Collection *surface = SimSurface::Lookup(UCrc32(fTypeName));
    MNotifySurfaceFX(surface ? Attrib::GetCollectionKey(surface) : 0).Send(EventSys::Hash32("Gameplay"));
}
