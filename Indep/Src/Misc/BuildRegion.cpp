/*
 * Answers which region and language this build serves. The region questions return fixed values,
 * true for Europe, its Russian variant and, through IsEurope, PAL. The language questions go by
 * the Localize codes: Russian alone is valid, and the current language is asked for anew at each
 * call. The ISO lookups without an argument pass that language to the overloads that take one, and
 * those search one constant table.
 */
#include "Misc/BuildRegion.hpp"

namespace BuildRegion {

bool IsAmerica() {
    return false;
}
bool IsEurope() {
    return true;
}
bool IsEuropeEng() {
    return false;
}
bool IsEuropeEngItalSpan() {
    return false;
}
bool IsEuropeItalSpan() {
    return false;
}
bool IsEuropeFrGer() {
    return false;
}
bool IsEuropeRu() {
    return true;
}
bool IsAsia() {
    return false;
}
bool IsJapan() {
    return false;
}
bool IsKorea() {
    return false;
}
bool IsPal() {
    return IsEurope();
}
bool ShowLanguageSelect() {
    return false;
}

bool ShouldShowSubtitles() {
    return Localize::GetCurrentLanguage() != Localize::eLANGUAGE_RUSSIAN;
}

bool IsLanguageValid(int language) {
    return language == Localize::eLANGUAGE_RUSSIAN;
}

const char *GetSlusCode() {
    return "ZKTR_40913";
}

namespace {
struct IsoCodes {
    int Language;
    const char *LanguageCode;
    const char *CountryCode;
};

constexpr IsoCodes kIsoCodes[] = {
    {Localize::eLANGUAGE_ENGLISH, "en", "GB"}, {Localize::eLANGUAGE_FRENCH, "fr", "FR"},
    {Localize::eLANGUAGE_GERMAN, "de", "DE"},  {Localize::eLANGUAGE_ITALIAN, "it", "IT"},
    {Localize::eLANGUAGE_SPANISH, "es", "ES"}, {Localize::eLANGUAGE_DUTCH, "nl", "NL"},
    {Localize::eLANGUAGE_SWEDISH, "sv", "SE"}, {Localize::eLANGUAGE_DANISH, "da", "DK"},
    {Localize::eLANGUAGE_RUSSIAN, "ru", "RU"}, {Localize::eLANGUAGE_POLISH, "pl", "PL"},
    {Localize::eLANGUAGE_FINNISH, "fi", "FI"},
};

// Goes through the table in order and gives null for a language without a row; both lookups by
// language hand that null on, so their callers must check before using the string.
const IsoCodes *Find(int language) {
    for (const IsoCodes &c : kIsoCodes)
        if (c.Language == language)
            return &c;
    return nullptr;
}
} // namespace

const char *GetLanguageISOCode(int language) {
    const IsoCodes *c = Find(language);
    return c ? c->LanguageCode : nullptr;
}

const char *GetCountryISOCode(int language) {
    const IsoCodes *c = Find(language);
    return c ? c->CountryCode : nullptr;
}

const char *GetLanguageISOCode() {
    return GetLanguageISOCode(Localize::GetCurrentLanguage());
}

const char *GetCountryISOCode() {
    return GetCountryISOCode(Localize::GetCurrentLanguage());
}

} // namespace BuildRegion
