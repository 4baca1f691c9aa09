// Packet players' callbacks, queued while mixing and run by the driver
// thread after each tick. No packet player queues any yet.

#include "snd/source/library/cmn/sndi.hpp"

void SNDPKTPLAYI_flushcallbackdata() {}
