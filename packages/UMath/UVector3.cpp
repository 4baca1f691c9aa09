/*
 * Defines the shared identity transform, constant-initialised so that static constructors can
 * already read it.
 */
#include "UMath/UVector3.hpp"

constinit const UTransform UTransform::fgIdentityTransform = {
    {UMath::Vector4(1.0f, 0.0f, 0.0f, 0.0f), UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f),
     UMath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f)}};
