#pragma once
// Parameter blocks of the explosion and breakable-prop objects.

#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"

class IModel;

enum ExplosionTargets {
    EXPLOSION_TARGET_SMACKABLES = 1,
    EXPLOSION_TARGET_VEHICLES = 2,
    EXPLOSION_TARGET_PLAYERS = 4,
};

struct ExplosionParams : Sim::Param {
    const UMath::Vector3 *fPosition; // centre
    float fExpansionSpeed;
    float fRadius;
    float fStartRadius;
    HMODEL fSource;
    bool fEffectSource;
    bool fDamage;
    unsigned int fTargets; // ExplosionTargets bits

    ExplosionParams(const UMath::Vector3 *position, float speed, float radius, float startRadius,
                    HMODEL source, bool effectSource, bool damage, unsigned int targets)
        : Sim::Param(TypeName(), this), fPosition(position), fExpansionSpeed(speed), fRadius(radius),
          fStartRadius(startRadius), fSource(source), fEffectSource(effectSource), fDamage(damage),
          fTargets(targets) {}
    static UCrc32 TypeName();
};

struct SmackableParams : Sim::Param {
    UMath::Matrix4 fMatrix;
    bool fVirginSpawn;
    IModel *fScenery;
    bool fSimplePhysics;
    bool mAlwaysAwake;

    SmackableParams(const UMath::Matrix4 &matrix, bool virginSpawn, IModel *scenery, bool simplePhysics,
                    bool alwaysAwake)
        : Sim::Param(TypeName(), this), fMatrix(matrix), fVirginSpawn(virginSpawn), fScenery(scenery),
          fSimplePhysics(simplePhysics), mAlwaysAwake(alwaysAwake) {}
    static UCrc32 TypeName();
};
