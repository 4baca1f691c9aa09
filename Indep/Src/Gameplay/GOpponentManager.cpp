#include "Gameplay/GOpponentManager.hpp"

bool GOpponentManager::sKingPresent = false;

namespace {
GOpponentManager gOpponentManager;
} // namespace

GOpponentManager *GOpponentManager::sOpponentManager = &gOpponentManager;
