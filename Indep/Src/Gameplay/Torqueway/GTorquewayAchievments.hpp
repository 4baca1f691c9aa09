#pragma once
// Achievements of the career: only announced as possibly changed.

class GTorquewayAchievments {
public:
    static GTorquewayAchievments *mObj;
    static void Init();
    static void Shutdown();
    static void Reset() {}
    // Queues MNotifyAchievmentsUpdated on "Gameplay"; the flag is not used.
    static void Check(bool postRace);
};
