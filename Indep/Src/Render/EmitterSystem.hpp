#pragma once
// The particle system.

class EmitterSystem {
public:
    virtual ~EmitterSystem() {}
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
