#pragma once
// String objects. Their text, label and formatting fields come with the
// engine's string support; until then a string is an object of its type.

#include "FEng/FEObject.hpp"

class FEString : public FEObject {
public:
    FEString() { Type = FE_String; }
    FEString(const FEString &src, bool bReference) : FEObject(src, bReference) {}
    FEObject *Clone(bool bReference) override { return new FEString(*this, bReference); }
};
