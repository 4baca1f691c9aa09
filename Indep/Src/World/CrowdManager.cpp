#include "World/CrowdManager.hpp"

CrowdManager TheCrowdManager;
