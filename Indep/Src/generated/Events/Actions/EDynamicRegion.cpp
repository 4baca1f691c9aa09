#include "generated/Events/EDynamicRegion.hpp"

#include "World/TrackPath.hpp"

void EDynamicRegion::OnProcess() {
    // Simulation (x, y, z) lies at (z, -x) on the track plane.
    bVector2 point(fPosition.z, -fPosition.x);
    int16_t visit = fOn != 0 ? 1 : 0;
    for (TrackPathZone *zone = TheTrackPathManager.FindZone(&point, TRACK_PATH_ZONE_DYNAMIC, nullptr); zone;
         zone = TheTrackPathManager.FindZone(&point, TRACK_PATH_ZONE_DYNAMIC, zone))
        zone->VisitInfo = visit;
}
