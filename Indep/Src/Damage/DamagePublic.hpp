#pragma once
// The damage module's entry points: the cars' attachment systems are made
// and deleted here.

#include "Damage/IAttachmentSystem.hpp"

// Replaces the damage value every system reports when 0 or more.
extern int Tweak_ForceDamageLevel;

class DamagePublic {
public:
    static IAttachmentSystem *CreateAttachmentSystem(UCOM::Object *owner);
    static void DeleteAttachmentSystem(AttachmentSystemBase *system);
    static void Init() {}
    static void Update() {}
};
