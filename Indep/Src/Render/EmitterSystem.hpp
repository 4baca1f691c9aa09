#pragma once
// The particle system.

namespace Attrib {
class Collection;
}
class AcidEffect;

// What an effect is made for, given when it is created.
enum CreationContextFlags : unsigned int {
    FORCED_ALL_TO_ONESHOT = 0x400000,
    TRACKED_EFFECT = 0x800000,
    COLLISION_EFFECT = 0x1000000,
    EVENT_SEQUENCE_EFFECT = 0x2000000,
    CAR_EFFECT = 0x10000000,
    SMACKABLE_EFFECT = 0x20000000,
};

class EmitterSystem {
public:
    virtual ~EmitterSystem() {}
    // A particle effect of an emitter group collection; null when none can be
    // made (no particle effects are built yet, so none ever is).
    virtual AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) {
        (void)group;
        (void)flags;
        return nullptr;
    }
    virtual void KillEverything() { ++mKills; }
    // The world's ambient effects are created anew.
    virtual void RefreshWorldEffects() { ++mRefreshes; }

    // The particle emitters and clouds of the view (effect: 0 none, 1 smoke).
    void Render(class View *view, int effect);

    int mKills = 0;
    int mRefreshes = 0;
};

// The single particle system, null before the renderer starts.
inline EmitterSystem *gEmitterSystem = nullptr;

// Particles and skid marks are cleared when a race restarts.
inline int gParticleRestartCleans = 0;
inline void CleanParticlesOnRaceRestart() {
    ++gParticleRestartCleans;
    if (gEmitterSystem)
        gEmitterSystem->KillEverything();
}
inline int gSkidRestartKills = 0;
inline void KillSkidsOnRaceRestart() {
    ++gSkidRestartKills;
}
