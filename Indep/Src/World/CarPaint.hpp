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

// A paint makes a light material of its own by blending the materials its
// group and swatch name; a copy takes the record, never the material.
class CarPaintPart {
public:
    CarPaintPart() = default;
    ~CarPaintPart();
    CarPaintPart(const CarPaintPart &other) : paintRecord(other.paintRecord), valid(other.valid) {}
    CarPaintPart &operator=(const CarPaintPart &other);

    // Destroys the material; the record and validity stay.
    void Clear();
    // False (and not valid) without both parts, the record and material
    // then left as they were; otherwise the record is stored and the
    // material built, valid when every material it names is loaded.
    bool SetUpCarPartColor(DBCarPart *group, DBCarPart *hue, float saturation, float variance);
    eLightMaterial *GetLightMaterial() const { return resultLightMaterial; }
    void GetCarPartColor(DBCarPart *&group, DBCarPart *&hue, float &saturation, float &variance) const;
    void GetCarPartColor(DBCarPart **group, DBCarPart **hue, float *saturation, float *variance) const;
    bool IsValid() const { return valid; }

    eLightMaterial *resultLightMaterial = nullptr;
    CarPaintPartRecord paintRecord;
    bool valid = false;

private:
    bool CreateCustomPaintLightMaterial();
};
