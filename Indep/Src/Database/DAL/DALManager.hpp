#pragma once
// The data access layer: menus and game code read game data by integer
// identifiers (the thousands pick the interface that serves them).

enum {
    INT_EVENT_TYPE = 3013,
    INT_EVENT_IS_CAREER = 3015,
    INT_EVENT_IS_SPLITSCREEN = 3035,
    INT_EVENT_IS_ONLINE = 3036,
    DAL_OPTIONS_CONTROLLER_CONFIG = 5037,
    DAL_OPTIONS_JUMP_CAM_ON = 5063,
};

class DALManager {
public:
    static constexpr int kMaxValues = 16;

    // False when no interface serves the identifier.
    bool GetInt(int id, int &value, int a, int b, int c) const;
    // Serves an identifier (the interfaces of the game's data publish through this).
    void SetInt(int id, int value);
    void ClearInt(int id);

private:
    struct Value {
        int mID;
        int mValue;
        bool mSet;
    };
    Value mValues[kMaxValues] = {};
};

extern DALManager gTheDALManager;
