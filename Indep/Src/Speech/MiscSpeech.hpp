#pragma once
// Crowd speech: a placeholder the watcher calls after long dead air.
inline int PROTOTYPE_CROWD_EMITTER = 0;
class MiscSpeech {
public:
    static void CrowdEmitter() {}
};
