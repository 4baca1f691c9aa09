#include "Database/DAL/DALSpectatorViewCommands.hpp"

// Nothing on this machine keeps a spectator view from opening.
void RequestSpectatorView::Execute() {
    mbIsOk = true;
}
