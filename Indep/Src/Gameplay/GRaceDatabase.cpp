#include "Gameplay/GRaceDatabase.hpp"

GRaceDatabase *GRaceDatabase::mObj = nullptr;

GRaceDatabase::GRaceDatabase() {
    mObj = this;
}

GRaceDatabase::~GRaceDatabase() {
    if (mObj == this)
        mObj = nullptr;
}
