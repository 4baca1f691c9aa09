#include "Database/DAL/DALHub.hpp"

bool DALHub::GetInt(int id, int &out, int, int, int) {
    if (id != INT_IS_FREESTYLE)
        return false;
    out = sIsFreestyle;
    return true;
}

bool DALHub::SetInt(int id, int value, int, int, int) {
    if (id != INT_IS_FREESTYLE)
        return false;
    sIsFreestyle = value;
    return true;
}
