#include "generated/Events/ECommitRenderAssets.hpp"

#include "World/CarLoader.hpp"

// The rides asked for so far start loading together.
void ECommitRenderAssets::OnProcess() {
    TheCarLoader.BeginLoading(nullptr, nullptr);
}
