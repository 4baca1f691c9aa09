/*
 * Resets a car's damage through IDamageReset, a separate interface from the one ENISCarDamage uses
 * to destroy it.
 */
#include "generated/Events/ENISCarDamageReset.hpp"

#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISCarDamageReset::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (IDamageReset *reset = car ? car->QueryInterface<IDamageReset>() : nullptr)
        reset->ResetDamage();
}
