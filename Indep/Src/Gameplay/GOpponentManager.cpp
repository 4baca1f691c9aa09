#include "Gameplay/GOpponentManager.hpp"

bool GOpponentManager::sKingPresent = false;
