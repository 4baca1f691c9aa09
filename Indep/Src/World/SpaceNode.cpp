#include "World/SpaceNode.hpp"

void ServiceSpaceNodes() {}
