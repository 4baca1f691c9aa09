#pragma once
// Immediate commands of the memory-card side of the data layer.

#include "Database/DAL/DALManager.hpp"
#include "Frontend/Localization/Localize.hpp"

// Has the memory-card manager load its message texts in a language.
class LoadMemcardLanguage : public DLCommandObject {
public:
    explicit LoadMemcardLanguage(Localize::eLanguages language) : mLanguageID(language) {}

protected:
    void Execute() override;

    Localize::eLanguages mLanguageID;
};
