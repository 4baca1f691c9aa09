#include "Frontend/MemoryCard/MemcardManager.hpp"

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Misc/Startup.hpp"

namespace Qiv::Memcard {

MemcardManager *MemcardManager::spInstance = nullptr;
bool MemcardManager::mMemcardEnabled = true;

int FEMemcardInterface::IsMemcardEnabled() const {
    return ::IsMemcardEnabled != 0 ? 1 : 0;
}

MemcardManager::MemcardManager() {
    if (!spInstance)
        spInstance = this;
}

MemcardManager::~MemcardManager() {
    if (spInstance == this)
        spInstance = nullptr;
}

void MemcardManager::Init() {
    if (spInstance)
        return;
    MemcardManager *manager = new MemcardManager();
    manager->mpFeInterface = new FEMemcardInterface();
}

void MemcardManager::LoadOvurmcMessages(Localize::eLanguages language) {
    mLanguage = language;
    if (!JyxMemcardInterface::sInstance)
        new JyxMemcardInterface();
}

} // namespace Qiv::Memcard
