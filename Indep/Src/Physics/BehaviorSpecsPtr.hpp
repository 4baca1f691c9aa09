#pragma once
// A behaviour's handle on one attribute collection of its owner: the
// collection the owner's reference attribute names, or the class's
// "default" when the owner has none.

#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"

template <typename T> class BehaviorSpecsPtr : public T {
public:
    BehaviorSpecsPtr(const Attrib::Instance &owner, Attrib::Key reference) : T(Open(owner, reference)) {}

    static const Attrib::Collection *Open(const Attrib::Instance &owner, Attrib::Key reference) {
        const void *p = owner.GetAttributePointer(reference, 0);
        const Attrib::Collection *c = p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
        return c ? c : Attrib::FindCollection(T::ClassKey(), Attrib::StringToKey("default"));
    }
};
