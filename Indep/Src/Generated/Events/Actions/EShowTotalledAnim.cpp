#include "Generated/Events/EShowTotalledAnim.hpp"

#include "Generated/Events/ENISFlasherOn.hpp"

namespace {
// NIS::eNIS_TYPE of the replay flasher.
constexpr int kNISReplay = 14;
} // namespace

void EShowTotalledAnim::OnConstruct() {
    ENISFlasherOn::Create(kNISReplay);
}
