#pragma once
// The chassis a car uses while a cinematic drives it along a spline.

// Aerodynamics the spline chassis applies while a cinematic drives the car.
extern float gNIS_AeroDynamics;
