#pragma once
// The layer list the package builds: its layers come from the
// customisation manager, so the list's own layer hooks do nothing.

#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"

class FeVinylLayerManagement : public FeLayerManagement {
public:
    explicit FeVinylLayerManagement(ScreenConstructorData *data) : FeLayerManagement(data) {}
    int GetTotalNumberLayers() override { return 0; }
    uint32_t GetLayerNameHash(int) override { return 0; }
    void HandleRemoveLayer(int) override {}
    void HandleDemoteLayer(int) override {}
    void HandlePromoteLayer(int) override {}
};
