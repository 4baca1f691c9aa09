#pragma once
// The data layer's opponent interface: one opponent's round-by-round
// results in the current race-day event, its points, cash reward, king flag
// and name. The opponent is named by its id; nothing is written.

#include "Database/DAL/DALManager.hpp"

class GIOpponent;

enum DAL_OPPONENT {
#include "Database/DAL/DALOpponentIds.inc"
};

enum DAL_OPPONENT_ROUND {
    DAL_OPPONENT_ROUND_1 = 0,
    DAL_OPPONENT_ROUND_2 = 1,
    DAL_OPPONENT_ROUND_3 = 2,
    DAL_OPPONENT_ROUND_FINAL = 3,
    DAL_OPPONENT_ROUND_MAX = 4,
};

class DALOpponent : public DALInterface {
public:
    DALOpponent() : DALInterface(DAL_INTERFACE_OPPONENT) {}

    bool IsInterfaceValid(int id, int opponent, int i2, int i3) override;
    bool GetFloat(int id, float &out, int opponent, int round, int i3) override;
    bool GetInt(int id, int &out, int opponent, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int opponent, int round, int i3) override;

    static GIOpponent *GetOpponent(int id);

private:
    static bool CashReward(int opponent, int &out);
};
