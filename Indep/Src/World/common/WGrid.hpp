#pragma once
// The world collision grid's builder and its moving elements.

#include "UMath/UMath.hpp"

class WGridMaker {
public:
    // Keeps nothing.
    void SetStartPos(const UMath::Vector3 &position);

    static constinit inline WGridMaker *fgGridMaker = nullptr;
};

class WGridManagedDynamicElem {
public:
    // Moves every managed element to its source's position; once per tick
    // after the trigger pass.
    static void UpdateElems();
};
