#pragma once
// The build's region variant: the Russian variant of the European release.

#include "Frontend/Localization/Localize.hpp"

namespace BuildRegion {

bool IsAmerica();
bool IsEurope();
bool IsEuropeEng();
bool IsEuropeEngItalSpan();
bool IsEuropeItalSpan();
bool IsEuropeFrGer();
bool IsEuropeRu();
bool IsAsia();
bool IsJapan();
bool IsKorea();
bool IsPal();
bool ShowLanguageSelect();
bool ShouldShowSubtitles();
bool IsLanguageValid(int language);
const char *GetSlusCode();
// Null for a language without codes.
const char *GetLanguageISOCode();
const char *GetCountryISOCode();
const char *GetLanguageISOCode(int language);
const char *GetCountryISOCode(int language);

} // namespace BuildRegion
