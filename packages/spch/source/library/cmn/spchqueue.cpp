// The speech event queue.

#include "spch/source/library/cmn/spchi.hpp"

// The queue and its choice are not in this library yet: an incoming event
// is refused and its block goes back to the caller.
int iSPCH_QueueEvent(uint32_t *) {
    return 0;
}
