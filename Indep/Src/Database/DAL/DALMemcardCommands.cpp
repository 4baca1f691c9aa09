#include "Database/DAL/DALMemcardCommands.hpp"

#include "Frontend/MemoryCard/MemcardManager.hpp"

void LoadMemcardLanguage::Execute() {
    if (Qiv::Memcard::MemcardManager::spInstance)
        Qiv::Memcard::MemcardManager::spInstance->LoadOvurmcMessages(mLanguageID);
}
