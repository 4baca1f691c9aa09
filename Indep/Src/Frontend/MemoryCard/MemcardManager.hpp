#pragma once
// The memory-card manager, as far as the language service uses it: the one
// instance (none until the memory-card subsystem makes it) takes the
// language of its message texts.

#include "Frontend/Localization/Localize.hpp"

namespace Qiv::Memcard {

class MemcardManager {
public:
    static MemcardManager *spInstance;

    virtual ~MemcardManager();
    virtual void LoadOvurmcMessages(Localize::eLanguages language) = 0;
};

} // namespace Qiv::Memcard
