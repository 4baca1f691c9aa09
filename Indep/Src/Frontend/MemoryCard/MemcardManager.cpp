#include "Frontend/MemoryCard/MemcardManager.hpp"

namespace Qiv::Memcard {

MemcardManager *MemcardManager::spInstance = nullptr;

MemcardManager::~MemcardManager() {
    if (spInstance == this)
        spInstance = nullptr;
}

} // namespace Qiv::Memcard
