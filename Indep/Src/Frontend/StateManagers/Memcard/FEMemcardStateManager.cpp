#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Nokra/bPrintf.hpp"

std::vector<char> FEMemcardStateManager::sLastProfile;
int FEMemcardStateManager::sNumSaves = 0;
int FEMemcardStateManager::sLastEntryPoint = -1;

FEMemcardStateManager *FEMemcardStateManager::CreateInstance(FEStateManager *parent, int entryPoint) {
    return new FEMemcardStateManager(parent, entryPoint);
}

void FEMemcardStateManager::ResetSaves() {
    sLastProfile.clear();
    sNumSaves = 0;
    sLastEntryPoint = -1;
}

void FEMemcardStateManager::Start() {
    ChangeState(STATE_SAVING);
    sLastEntryPoint = mEntryPoint;
    Qiv::Memcard::MemcardProfile profile;
    // Bodies are 16-byte aligned.
    std::vector<char> body(profile.GetSaveSize() + 16);
    char *aligned = body.data() + ((16 - reinterpret_cast<uintptr_t>(body.data()) % 16) % 16);
    const int size = profile.GenerateSavableData(aligned);
    const bool saved = size > 0;
    if (saved) {
        sLastProfile.assign(aligned, aligned + profile.GetSaveSize());
        ++sNumSaves;
    }
    bPrintf("Memcard: entry %d, profile %s (%d bytes)\n", mEntryPoint, saved ? "saved" : "not saved", size);
    ChangeState(STATE_DONE);
    Exit(saved ? 1 : 0, false);
}
