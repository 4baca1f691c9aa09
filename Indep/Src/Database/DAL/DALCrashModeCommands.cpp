#include "Database/DAL/DALCrashModeCommands.hpp"

// Nothing on this machine keeps the crash mode from starting.
void RequestCrashMode::Execute() {
    mbIsOk = true;
}
