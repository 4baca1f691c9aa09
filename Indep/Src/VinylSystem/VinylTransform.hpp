#pragma once
// Placement of a vinyl on the skin: the float transform the rasteriser and
// compositor compute with, and the 8-byte packed form stored in car records,
// with the step rules of the customisation screens.

#include <cstdint>

#include "Nokra/bVector.hpp"

namespace VinylSystem {

struct VinylTransform {
    bVector2 m1; // image of the vinyl's x axis
    bVector2 m2; // image of the vinyl's y axis
    bVector2 t;  // image of the vinyl's origin

    VinylTransform() : m1(1.0f, 0.0f), m2(0.0f, 1.0f), t(0.0f, 0.0f) {}
    VinylTransform(bVector2 m1_, bVector2 m2_, bVector2 t_) : m1(m1_), m2(m2_), t(t_) {}
    VinylTransform(float scaleX, float scaleY, bVector2 t_, float rotation);

    void CreateScaleFromCentre(float sx, float sy);
};
static_assert(sizeof(VinylTransform) == 24);

struct VinylTransformPacked {
    int16_t translationX;
    int16_t translationY;
    uint8_t rotation;
    uint8_t scaleX;
    uint8_t scaleY;
    uint8_t proportionalScale : 1;
    uint8_t shear : 7;

    static const VinylTransformPacked Identity;

    VinylTransformPacked()
        : translationX(0), translationY(0), rotation(0), scaleX(255), scaleY(255), proportionalScale(0),
          shear(0) {}
    explicit VinylTransformPacked(const VinylTransform &transform);

    // Not const: a stored scale byte of 0 is repaired in place first.
    VinylTransform GetTransform();

    void StepTranslationX(int n);
    void StepTranslationY(int n);
    void StepRotation(int n);
    void StepShear(int n);
    void StepScaleX(int n);
    void StepScaleY(int n);
    void StepScaleProportional(int n);
    bool SwapScale() const;
    void ConvertToAspectRatio();
    void ConvertFromAspectRatio();
};
static_assert(sizeof(VinylTransformPacked) == 8);

// A rotated rectangle of the skin that a vinyl is fitted into.
struct Quad {
    bVector2 center;
    float width;
    float height;
    float rotation;

    VinylTransform FitVinylToQuad(float aspectRatio) const;
};
static_assert(sizeof(Quad) == 20);

} // namespace VinylSystem
