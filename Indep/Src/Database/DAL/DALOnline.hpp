/*
 * Numbers the online values and supplies an interface that turns down the reads, writes, steps and
 * default lookups it overrides. Code that asks for an online value can therefore go through the
 * data layer as usual and handle a false answer. The two career-cash commands can likewise be
 * issued like other commands, with no effect when run.
 */
#pragma once
// Slot 12: the online values. The game has no online play, so every
// operation answers false.

#include "Database/DAL/DALManager.hpp"

// The first entries count up from 12000 without a break, so inserting one among them shifts those
// that follow. The last two are given numbers because 12021 is skipped.
enum DAL_ONLINE {
    DAL_ONLINE_AUTO_LOGIN_ENABLED = 12000,
    DAL_ONLINE_ENABLE_GAME_INVITES_FRIENDS_ONLY,
    DAL_ONLINE_ENABLE_CREW_INVITES_FRIENDS_ONLY,
    DAL_ONLINE_APPEAR_OFFLINE,
    DAL_ONLINE_IS_FIRST_GAME_BOOT,
    DAL_ONLINE_QUORL_CURRENT_USER_ID,
    DAL_ONLINE_GAME_TYPE,
    DAL_ONLINE_GAME_RANKED,
    DAL_ONLINE_HUB_TIME_LEFT,
    DAL_ONLINE_HUB_SHOW_TIMER,
    DAL_ONLINE_HUB_INACTIVE_TIMER,
    DAL_ONLINE_HUB_CAN_LEAVE,
    DAL_ONLINE_HUB_CAN_CHANGE_CAR,
    DAL_ONLINE_HUB_CAN_CHANGE_EVENT_SETTINGS,
    DAL_ONLINE_NUM_PLAYERS_INGAME,
    DAL_ONLINE_LEADER_NAME,
    DAL_ONLINE_IS_LOGGED_IN_USER_LEADER,
    DAL_ONLINE_USERNAME,
    DAL_ONLINE_PASSWORD,
    DAL_ONLINE_LOGGEDIN_USERNAME,
    DAL_ONLINE_COUNTRY_CODE,
    DAL_ONLINE_CAR_SELECT_ACCEPTED = 12022,
    DAL_ONLINE_IS_GAME_CREATED = 12023,
};
// Stops the build if an entry is added or removed above, which would move the later identifiers.
static_assert(DAL_ONLINE_COUNTRY_CODE == 12020);

class DALOnline : public DALInterface {
public:
    DALOnline() : DALInterface(DAL_INTERFACE_ONLINE) {}
    // The getters leave their output untouched, so a caller must set its own starting value or
    // check the result.
    bool GetFloat(int, float &, int, int, int) override { return false; }
    bool SetFloat(int, float, int, int, int) override { return false; }
    bool GetInt(int, int &, int, int, int) override { return false; }
    bool SetInt(int, int, int, int, int) override { return false; }
    bool IncrementInt(int, int, int, int, int) override { return false; }
    bool DecrementInt(int, int, int, int, int) override { return false; }
    bool GetString(int, char *, int, int, int, int) override { return false; }
    bool SetString(int, const char *, int, int, int, int) override { return false; }
    bool GetDefaultInt(int, int &, int, int, int) override { return false; }
    virtual bool Default(int, int, int) { return false; }

    static int mCarSelectAccepted;
};

// Reports of career cash for the online side: nothing reads them.
namespace DALOnlineCommands {
class SendRVarCareerWinnings : public DLCommandObject {
public:
    explicit SendRVarCareerWinnings(int winnings) : mWinnings(winnings) {}
    int mWinnings;

protected:
    void Execute() override {}
};

class SendRVarCareerRepairCosts : public DLCommandObject {
public:
    explicit SendRVarCareerRepairCosts(int costs) : mCosts(costs) {}
    int mCosts;

protected:
    void Execute() override {}
};
} // namespace DALOnlineCommands
