#pragma once
// Turns a custom race day's record into its hub's attributes and into
// custom copies of the chosen races, and gives the record back.

#include "Gameplay/GHubRecord.hpp"

class GHub;

class GHubWriter {
public:
    explicit GHubWriter(GHub *hub) : mHub(hub) {}

    // The hub is emptied, then takes the record's track and difficulty.
    void LoadCustomizationData(Gameplay::GHubRecord &record);
    // The record's events as the hub's races.
    void LoadEventData();
    void ClearCustomizations() { mCustomizationRecord.Clear(); }
    Gameplay::GHubRecord GetRecord() const { return mCustomizationRecord; }

    Gameplay::GHubRecord mCustomizationRecord;
    GHub *mHub;
};
