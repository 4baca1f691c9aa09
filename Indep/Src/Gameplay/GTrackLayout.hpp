#pragma once
// Track layouts: the gameplay object of a course's layout collection.

#include "Gameplay/GRuntimeInstance.hpp"

class GTrackLayout : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_TrackLayout;
    explicit GTrackLayout(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {}
    GameplayObjType GetType() const override { return kType; }
};
