#pragma once
// Scalar maths of the base library: 16-bit angles (65536 per turn,
// counter-clockwise positive) with series and table trigonometry, 16.16
// fixed point, modulo, a small random stream and colour conversion.

#include "Nokra/bMathTables.hpp"

#include <cstdint>

typedef int16_t bSignedAngle;

float bSin(bAngle a);
float bSin(float radians);
float bCos(bAngle a);
void bSinCos(float *s, float *c, bAngle a);
bAngle bASin(float s);
// Angle of the vector (x, y).
bAngle bATan(float x, float y);
// Arctangent of a 16.16 ratio, negative for a negative ratio.
int bFixATan(int t);
bAngle bFixATan(int x, int y);

// 16.16 quotient a / b.
int bDiv(int a, int b);
float bFMod(float a, float b);
// a modulo |m| in [0, |m|); 0 when m is 0.
int bSignedMod(int a, int m);

extern uint32_t bDefaultSeed;

void bSetRandomSeed(uint32_t seed, uint32_t *state);
int bRandom(int range, uint32_t *state);
float bRandom(float range, uint32_t *state);
int bRandom(int range);
float bRandom(float range);

void RGB2HSV(float r, float g, float b, float *h, float *s, float *v);
void HSV2RGB(float h, float s, float v, float *r, float *g, float *b);
