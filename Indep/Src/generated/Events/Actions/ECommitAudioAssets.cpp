#include "generated/Events/ECommitAudioAssets.hpp"

#include "QivXSound/QivXSound.hpp"

// The cars created since the last commit get their engine banks and are heard.
void ECommitAudioAssets::OnProcess() {
    if (g_pQivXSound)
        g_pQivXSound->CommitAssets();
}
