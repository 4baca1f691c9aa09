#pragma once
// The cached drawing of one interface engine object. The front-end
// renderer that fills and draws it comes later; the engine object owns it
// and clears it before deleting it.

#include "Nokra/bList.hpp"

class FERenderObject : public bTNode<FERenderObject> {
public:
    virtual ~FERenderObject() {}
    // Removes the cached quads (none are made yet).
    void Clear() {}
};
