/*
 * Fans one stimulus out to the listed models that have an event sequencer and lie within fRadius
 * of fPosition, by creating an EProcessStimulus for each match.
 */
#include "generated/Events/EProcessAreaStimulus.hpp"

#include "generated/Events/EProcessStimulus.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "eventsys/EventSequencer.hpp"

void EProcessAreaStimulus::OnProcess() {
    const float radiusSquared = fRadius * fRadius;
    // Posted to queue 0: the stimuli reach the engines later in this flush.
    for (const UTL::_KeyedNode &node : IModel::_mList) {
        const IModel *model = static_cast<const IModel *>(node.Ref);
        EventSequencer::IEngine *engine = model ? model->GetEventSequencer() : nullptr;
        if (!engine)
            continue;
        UMath::Matrix4 transform;
        model->GetTransform(transform);
        float dx = transform.v3.x - fPosition.x;
        float dy = transform.v3.y - fPosition.y;
        float dz = transform.v3.z - fPosition.z;
        // Squares are compared, so no root is needed. The edge is outside: with radius 5, an
        // offset of (3, 4, 0) gives 25 and is skipped.
        if (dx * dx + dy * dy + dz * dz < radiusSquared)
            EProcessStimulus::Create(fSystemName, fStimulus, fQueueMode, engine->GetHandle(),
                                     EventSys::Hash32());
    }
}
