#include "generated/Events/EWorldUpdate.hpp"

#include "Misc/Timer.hpp"

// The world's connections are not built yet; the world clock takes the
// simulated step here.
void EWorldUpdate::OnProcess() {
    PrepareWorldTimestep(fTimeDelta);
}
