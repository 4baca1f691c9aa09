#include "World/common/WGrid.hpp"

void WGridMaker::SetStartPos(const UMath::Vector3 &) {}

// No element is managed until the world collision data loads.
void WGridManagedDynamicElem::UpdateElems() {}
