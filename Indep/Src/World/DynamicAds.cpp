/*
 * Creates the single ads object once; later Create calls keep it.
 */
#include "World/DynamicAds.hpp"

DynamicAds *DynamicAds::mInstance = nullptr;

void DynamicAds::Create() {
    if (!mInstance)
        mInstance = new NullObjectAds();
}
