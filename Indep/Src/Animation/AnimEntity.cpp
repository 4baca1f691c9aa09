/*
 * Creates the entity object for a type number; the caller owns the result, and
 * eAnimEntityType_WorldAnimNode yields null just as an unknown type does.
 */
#include "Animation/AnimEntity.hpp"

#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/PropAnimEntity.hpp"
#include "Animation/UCapAnimEntity.hpp"

IAnimEntity *CAnimEntityFactory::CreateAnimEntity(int type) {
    switch (type) {
    case eAnimEntityType_BasicCharacter:
        return new CBasicCharacterAnimEntity;
    case eAnimEntityType_Prop:
        return new CPropAnimEntity;
    case eAnimEntityType_UCap:
        return new CUCapAnimEntity;
    default:
        return nullptr;
    }
}
