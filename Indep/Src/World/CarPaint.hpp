#pragma once
// A custom paint of a ride: a colour group part, a hue swatch part and two
// colour amounts.

#include "World/CarPart.hpp"

class eLightMaterial;

enum ePaintSlot {
    CUSTOM_PAINT_SLOT_BODY = 0,
    CUSTOM_PAINT_SLOT_RIMS_FRONT = 1,
    CUSTOM_PAINT_SLOT_RIMS_REAR = 2,
    CUSTOM_PAINT_SLOT_ROLLCAGE = 3,
    CUSTOM_PAINT_SLOT_BUMPER_FRONT = 4,
    CUSTOM_PAINT_SLOT_BUMPER_REAR = 5,
    CUSTOM_PAINT_SLOT_SIDESKIRT = 6,
    CUSTOM_PAINT_SLOT_HOOD = 7,
    CUSTOM_PAINT_SLOT_MIRROR = 8,
    CUSTOM_PAINT_SLOT_SPOILER = 9,
    CUSTOM_PAINT_SLOT_WINDOW_TINT = 10,
    CUSTOM_PAINT_SLOT_ROOFSCOOP = 11,
    MAX_CUSTOM_PAINT_SLOTS = 12,
    INVALID_PAINT_SLOT = 13,
};

struct CarPaintPartRecord {
    DBCarPart *paint_group = nullptr;
    DBCarPart *baseHue = nullptr;
    float saturation = 0.0f;
    float variance = 0.0f;
};

// The paint's own light material is made by the skin compositor's paint
// builder, which is not here yet: a set-up paint has its record and no
// material.
class CarPaintPart {
public:
    CarPaintPart() = default;
    ~CarPaintPart() = default;

    // True (and valid) when both parts are given and valid.
    bool SetUpCarPartColor(DBCarPart *group, DBCarPart *hue, float saturation, float variance);
    eLightMaterial *GetLightMaterial() const { return resultLightMaterial; }
    void GetCarPartColor(DBCarPart *&group, DBCarPart *&hue, float &saturation, float &variance) const;

    eLightMaterial *resultLightMaterial = nullptr;
    CarPaintPartRecord paintRecord;
    bool valid = false;
};
