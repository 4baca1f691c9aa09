#pragma once
// World props: scenery models that become breakable props when something
// strikes them. A prop at rest as scenery lies inside its prop trigger; the
// trigger turns it into a simulated prop, which gives the model back when it
// comes to rest again.

#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Sim/common/SimModel.hpp"

class SmackableTrigger;

// Restores the world after a race restart: scenery props, dynamic surfaces,
// explosions, prop exclusions and prop timers.
void World_RestoreProps();
// How many restores ran (the props and surfaces of this world are not built yet).
int World_GetRestoreCount();

// A placed scenery prop: its attributes are the "smackable" collection and
// its bounds the bounds collection of its name.
class WorldProp : public Sim::Model, public ISceneryModel, public ITriggerableModel {
public:
    WorldProp(const char *name, const UMath::Matrix4 &placement);
    ~WorldProp() override;

    void OnProcessFrame(float) override {}
    void GetTransform(UMath::Matrix4 &matrix) const override { matrix = mPlacement; }
    const Attrib::Collection *GetAttributes() const override { return mAttributes; }

    // ISceneryModel
    void WakeUp() override { ++mWakeCount; }
    int GetWakeCount() const override { return mWakeCount; }
    void RestoreScene() override;
    // ITriggerableModel
    void PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) override;

    SmackableTrigger *GetTrigger() const { return mTrigger; }

protected:
    bool OnDraw(Sim::Packet *) override { return true; }

private:
    UMath::Vector3 TriggerDimensions() const;

    const Attrib::Collection *mAttributes;
    UMath::Matrix4 mPlacement;
    SmackableTrigger *mTrigger;
    int mWakeCount;
};
