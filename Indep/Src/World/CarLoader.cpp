#include "World/CarLoader.hpp"

int CarLoaderMemoryPoolNumber = -1;
