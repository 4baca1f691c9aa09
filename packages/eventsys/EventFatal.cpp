/*
 * Reports the text, then aborts, so control never returns to the caller.
 */
#include "eventsys/EventFatal.hpp"

#include <cstdlib>

#include "ovurcore/system/System.hpp"

void EventSysFatal(const char *text) {
    OVUR_abortmessage("%s", text);
    std::abort();
}
