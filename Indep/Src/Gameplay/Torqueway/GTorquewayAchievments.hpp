#pragma once
// Achievements of the career.

class GTorquewayAchievments {
public:
    // Checks the achievements (after a race when postRace).
    static void Check(bool postRace) {
        ++sChecks;
        sLastPostRace = postRace;
    }
    static inline int sChecks = 0;
    static inline bool sLastPostRace = false;
};
