/*
 * Defines the global TheICEManager, whose SetGenericCameraToPlay ignores its arguments, and
 * gGameBreakerCamera.
 */
#include "Camera/ICEManager.hpp"

ICEManager TheICEManager;

void ICEManager::SetGenericCameraToPlay(const char *, int, int) {}

int gGameBreakerCamera = 0;
