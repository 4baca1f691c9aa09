/*
 * Destroys the car through its damage interface; an unknown handle or undamageable object is
 * ignored.
 */
#include "generated/Events/ENISCarDamage.hpp"

#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISCarDamage::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (IDamageable *damage = car ? car->QueryInterface<IDamageable>() : nullptr)
        damage->Destroy();
}
