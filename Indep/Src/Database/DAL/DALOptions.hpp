#pragma once
// Slot 5: the player's settings, read and changed by option identifier, and
// the default of every setting. The values live in the first profile.

#include "Database/DAL/DALManager.hpp"

enum DAL_OPTIONS {
#include "Database/DAL/DALOptionsIds.inc"
};

class UserProfile;

class DALOptions : public DALInterface {
public:
    DALOptions() : DALInterface(DAL_INTERFACE_OPTIONS) {}

    // True only while the first profile exists.
    bool IsInterfaceValid(int id, int i1, int i2, int i3) override;
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool IncrementFloat(int id, float amount, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;
    bool GetDefaultInt(int id, int &out, int i1, int i2, int i3) override;
    bool GetDefaultFloat(int id, float &out, int i1, int i2, int i3) override;

    static DALOptions *mInstance;
    static unsigned int mCurrentSongKey;
    static int knPCResolution;
    static int knOldPCResolution;

private:
    bool SignedModInc(int id, int amount, int n);
};
