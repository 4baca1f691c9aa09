#pragma once
// The one place that knows whether the game is paused. Everything that may
// stop the game shares one request count; a first pause waits for the end
// of the frame being drawn. The state is class-wide and reached through the
// static operations: every value identifier of the slot answers false.

#include "Database/DAL/DALManager.hpp"

class DALPauseStates : public DALInterface {
public:
    enum { DAL_PS_IS_PAUSED = 8000, DAL_PS_IS_PHOTOMODE_PAUSED = 8001, DAL_PS_REQUEST_COUNT = 8002 };

    DALPauseStates() : DALInterface(DAL_INTERFACE_PAUSE_STATES) {}

    static bool IsPaused() { return mPauseRequest > 0; }
    static bool ShouldPause() { return IsPaused(); }
    // Without force, refused (false, nothing changed) unless a pause is
    // possible now. A request while nothing is paused waits for the end of
    // the frame's render; one while paused nests at once.
    static bool RequestPause(bool force);
    // Puts the waiting requests in force; the count that results.
    static int PauseOnEndOfRender();
    // Never below 0; reaching 0 drops requests still waiting.
    static void RequestUnPause();
    static bool IsOnlineEvent();
    static bool IsPausePossible();
    static void RequestPhotoModePause() { mPauseState = DAL_PS_IS_PHOTOMODE_PAUSED; }
    static void RequestPhotoModeUnPause() { mPauseState = DAL_PS_IS_PAUSED; }

    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

    // Pause requests in force.
    static int mPauseRequest;
    // 8001 while the photo-mode screen is up, else 8000.
    static int mPauseState;
    // A pause menu is open in an online event, where the game goes on.
    static bool mbOnlinePause;
    // Requests made while nothing was paused, waiting for the render's end.
    static int mPauseOnEndOfRender;
};
