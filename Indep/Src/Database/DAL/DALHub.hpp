#pragma once
// The data layer's hub interface: the current hub's events, score and
// thresholds, its won and dominated state, its kind, cash rewards and
// record holder; choosing the current hub, the split-screen flag and a
// car's first-hub flag. The hub car slots are FE::Career::DAL_HUB_CARS.

#include <cstdint>

#include "Database/DAL/DALManager.hpp"

class GHub;

class DALHub : public DALInterface {
public:
    // Class-scoped: the event interface uses some of the same names.
#include "Database/DAL/DALHubIds.inc"

    DALHub() : DALInterface(DAL_INTERFACE_HUB) {}
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

    // The hub's difficulty level; 4 and false without a hub.
    static bool GetDifficultyOfHub(const GHub *hub, int &difficulty);
    // Players of the hub being played (see INT_NUM_PLAYERS).
    static int GetNumPlayers();

    // A hub attribute's first element; 0 when absent. Flags are read as
    // their byte.
    static int IntAttribute(const GHub *hub, uint32_t key);
    static bool FlagAttribute(const GHub *hub, uint32_t key);
    // A text attribute of the hub; null when absent.
    static const char *TextAttribute(const GHub *hub, uint32_t key);

    static inline int m_IsSplitScreen = 0;
};
