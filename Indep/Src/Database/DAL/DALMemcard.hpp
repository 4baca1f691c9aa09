/*
 * Gives the memory-card values fixed numbers and declares the interface that answers for them. A
 * caller passes an identifier and up to three indexes to the typed accessors, and values that take
 * more work have private helpers which return success as a bool and the result through a
 * parameter.
 */
#pragma once
// Slot 19: the state of the memory card and of the two save files.

#include "Database/DAL/DALManager.hpp"

// Each number is written out, so adding an entry does not shift the ones after it.
enum DAL_MEMCARD_VALUES {
    DAL_MEMCARD_IS_CAREER_STARTED = 19000,
    DAL_MEMCARD_IS_ALIAS_LOADED = 19001,
    DAL_MEMCARD_IS_ALIAS_SAVED = 19002,
    DAL_MEMCARD_IS_CAREER_LOADED = 19003,
    DAL_MEMCARD_IS_CAREER_SAVED = 19004,
    DAL_MEMCARD_HEADER_LOCATION = 19005,
    DAL_MEMCARD_HEADER_COMPLETE_PERCENT = 19006,
    DAL_MEMCARD_NUMBER_ALIAS_FOUND = 19007,
    DAL_MEMCARD_NUMBER_CAREER_FOUND = 19008,
    DAL_MEMCARD_DATA_VERSION_NUMBER = 19009,
    DAL_MEMCARD_GAME_VERSION_NUMBER = 19010,
    DAL_MEMCARD_IS_GAME_VERSION_VALID = 19011,
    DAL_MEMCARD_IS_CARD_BUSY = 19012,
    DAL_MEMCARD_IS_ENABLED = 19013,
    DAL_MEMCARD_RESET_REQUESTED = 19014,
    DAL_MEMCARD_UPDATE = 19015,
};

// Lies outside the 19000 to 19015 run above, so it cannot be taken for one of those values.
enum DAL_MEMCARD { DAL_MEMCARD_COMMAND = 20000 };

// Whether memory cards are in use: the switch, the manager, its front-end
// interface and that interface's answer.
bool IsMemcardEnabledForDAL();

class DALMemcard : public DALInterface {
public:
    DALMemcard() : DALInterface(DAL_INTERFACE_MEMCARD) {}
    bool IsInterfaceValid(int id, int i1, int i2, int i3) override;
    bool GetFloat(int id, float &out, int i1, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

private:
    bool GetHeaderPercent(int &out);
    bool GetHeaderLocation(char *buffer, int size);
    bool GetGameVersionNumber(int &out);
    // The version to test comes from the caller, and the answer goes to out; the bool is separate
    // from it.
    bool GetIsGameVersionValid(int &out, int version);
};
