#pragma once
// The FeVinylLayerManagement screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"

class FeVinylLayerManagement : public FeLayerManagement {
public:
    explicit FeVinylLayerManagement(ScreenConstructorData *data) : FeLayerManagement(data) {}
};
