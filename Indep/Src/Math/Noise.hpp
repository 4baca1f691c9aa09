#pragma once
// Two-dimensional gradient noise (Perlin's improved noise), about -1 ... 1
// and 0 at every integer grid point.

namespace Math {

extern const int p[512];

float fade(float t);
float lerp(float t, float a, float b);
float grad(int hash, float x, float y);
float SimplePerlinNoise(float x, float y);

} // namespace Math
