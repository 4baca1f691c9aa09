#include "generated/Events/EShowTotalledAnim.hpp"

#include "Animation/NIS.hpp"
#include "generated/Events/ENISFlasherOn.hpp"

void EShowTotalledAnim::OnConstruct() {
    // The replay flasher acts in its constructor and its record has no
    // action, so it is built here rather than queued behind this record.
    ENISFlasherOn flasher(NIS::Replay);
}
