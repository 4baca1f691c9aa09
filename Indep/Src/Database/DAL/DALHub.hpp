#pragma once
// Least form of the data layer's hub interface: whether the hub being
// played is a free-style one. No hub answers as a career hub or a
// challenge yet.

#include "Database/DAL/DALManager.hpp"

enum {
    INT_IS_CHALLENGE = 14018,
    INT_IS_FREESTYLE = 14023,
};

class DALHub : public DALInterface {
public:
    DALHub() : DALInterface(DAL_INTERFACE_HUB) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;

    static inline int sIsFreestyle = 0;
};
