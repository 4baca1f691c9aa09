#pragma once
// Something that moves the particles passing through it.

#include "Nokra/bVector.hpp"

#include <cstdint>

class EmitterDataAttribWrapper;
class View;

class IAcidForceField {
public:
    virtual ~IAcidForceField() {}
    virtual bool IsWithInField(const bVector3 *box) const = 0;
    virtual void Apply(const EmitterDataAttribWrapper *data, bVector3 &position, bVector3 &velocity,
                       bVector3 &acceleration, float &life, int16_t &fieldData, float dt) = 0;
    virtual void Render(View *view) = 0;
};
