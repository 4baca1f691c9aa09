/*
 * Fires a named effect from the "effects" class, with position and magnitude converted to the
 * simulation's frame. Positions relative to the scene are first moved by its initial matrices. An
 * unknown effect is dropped.
 */
#include "generated/Events/ENISPlayEffect.hpp"

#include "Animation/AnimLocator.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Nokra/bMatrix.hpp"
#include "Lumivex/eMathE.hpp"
#include "Sim/common/SimEffect.hpp"
#include "World/WorldConnFrame.hpp"

void ENISPlayEffect::OnProcess() {
    if (!fEffect)
        return;
    const Attrib::Collection *effect =
        Attrib::FindCollection(EventSys::Hash32("effects").Value, Attrib::StringToKey(fEffect));
    if (!effect)
        return;
    // Authored in the renderer's frame.
    UMath::Vector3 magnitude = WorldConn::ToSimulation(bVector3(fMagnitudeX, fMagnitudeY, fMagnitudeZ));
    UMath::Vector3 position = WorldConn::ToSimulation(bVector3(fPositionX, fPositionY, fPositionZ));
    if (fSceneSpace != 0) {
        // Authored relative to the cinematic's scene.
        bMatrix4 first, second, product;
        // These matrices apply to the authored renderer coordinates, so the point is multiplied
        // first and converted after. The result replaces the position computed above; the
        // magnitude is not turned with the scene.
        CAnimLocator::GetInitialAnimMatricies(&first, &second, true);
        bMulMatrix(&product, &second, &first);
        bVector3 authored(fPositionX, fPositionY, fPositionZ), world;
        eMulVector(&world, &product, &authored);
        position = WorldConn::ToSimulation(world);
    }
    Sim::Effect::Fire(effect, position, magnitude, 0, nullptr, nullptr, 0);
}
