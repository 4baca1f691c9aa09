#pragma once
// The data access layer: menus and game code read game data by integer
// identifiers (the thousands pick the interface that serves them).

#include <cstdint>

enum {
    INT_EVENT_IS_MULTIPLAYER = 3037,
    INT_NUM_PLAYERS = 14026,
    INT_IS_CAREER = 14022,
    DAL_CAREER_PLAYER_NAME = 6051,
    DAL_CAREER_BIN = 6004,
    INT_EVENT_TYPE = 3013,
    INT_EVENT_IS_CAREER = 3015,
    INT_EVENT_IS_SPLITSCREEN = 3035,
    INT_EVENT_IS_ONLINE = 3036,
    DAL_OPTIONS_CONTROLLER_CONFIG = 5037,
    DAL_OPTIONS_SCREEN_OFFSET_X = 5002,
    DAL_OPTIONS_SCREEN_OFFSET_Y = 5003,
    DAL_OPTIONS_REARVIEW_ON = 5048,
    DAL_OPTIONS_JUMP_CAM_ON = 5063,
    DAL_OPTIONS_TRANSMISSION = 5040,
    DAL_OPTIONS_ASSIST_LEVEL = 5042,
    DAL_OPTIONS_WIDESCREEN = 5065,
    DAL_OPTIONS_DAMAGE_ON = 5050,
    DAL_OPTIONS_BESTLINE = 5045,
    DAL_OPTIONS_SPEEDO_UNITS = 5052,
};

// A command of the data layer: the caller fills its inputs, has the
// manager run it and reads its results from the same object.
class DLCommandObject {
public:
    enum COMMAND_STATE {
        WAITING_TO_EXECUTE = 0,
        EXECUTING = 1,
        EXECUTED = 2,
        CANCELLED = 3,
        FAILED = 4,
    };

    DLCommandObject() : mState(WAITING_TO_EXECUTE) {}
    virtual ~DLCommandObject() = default;
    virtual void Cancel() {}
    COMMAND_STATE GetState() const { return mState; }

protected:
    friend class DALManager;
    virtual void Execute() = 0;

    COMMAND_STATE mState;
};

class DALManager {
public:
    static constexpr int kMaxValues = 16;

    // False when no interface serves the identifier.
    bool GetInt(int id, int &value, int a, int b, int c) const;
    // Serves an identifier (the interfaces of the game's data publish through this).
    void SetInt(int id, int value);
    void ClearInt(int id);
    // False when no interface serves the identifier (value is left as it was).
    bool GetFloat(int id, float &value, int a, int b, int c) const;
    void SetFloat(int id, float value);
    // False when no interface serves the identifier; the text is cut to
    // the buffer (size > 0), always terminated.
    bool GetString(int id, char *buffer, int size) const;
    // Texts longer than kMaxTextLength are cut.
    void SetString(int id, const char *text);
    void ClearString(int id);

    // Id -1 runs the command at once; the queued interfaces (memory card,
    // asynchronous) are not there yet and refuse theirs with a message.
    void HandleCommand(DLCommandObject *command, int id);

    static constexpr int kMaxTexts = 4;
    static constexpr int kMaxTextLength = 63;

private:
    struct Value {
        int mID;
        int mValue;
        bool mSet;
    };
    struct Text {
        int mID;
        char mText[kMaxTextLength + 1];
        bool mSet;
    };
    Value mValues[kMaxValues] = {};
    Text mTexts[kMaxTexts] = {};
};

extern DALManager gTheDALManager;

// The player records of the profiles: four players' settings in the first
// profile's options.
struct PlayerSettings {
    bool Rumble = true;
    // 1 while the dynamometer revs the car in neutral, 0 once it launches.
    uint8_t Transmission = 0;
};

struct OptionsSettings {
    PlayerSettings ThePlayerSettings[4];
};

class UserProfile {
public:
    static constexpr int kNumProfiles = 2;
    static UserProfile *spUserProfiles[kNumProfiles];

    OptionsSettings mOptionsSettings;
};
