#pragma once
// Localisation: the game's languages and the current one. Only the language
// choice exists so far; text resources come with the front end.

namespace Localize {

enum eLanguages {
    eLANGUAGE_NONE = -1,
    eLANGUAGE_ENGLISH = 0,
    eLANGUAGE_FRENCH = 1,
    eLANGUAGE_GERMAN = 2,
    eLANGUAGE_ITALIAN = 3,
    eLANGUAGE_SPANISH = 4,
    eLANGUAGE_DUTCH = 5,
    eLANGUAGE_SWEDISH = 6,
    eLANGUAGE_DANISH = 7,
    eLANGUAGE_HUNGARIAN = 8,
    eLANGUAGE_CZECH = 9,
    eLANGUAGE_MEXICAN = 10,
    eLANGUAGE_KOREAN = 11,
    eLANGUAGE_CHINESE_TRAD = 12,
    eLANGUAGE_CHINESE_SIMP = 13,
    eLANGUAGE_JAPANESE = 14,
    eLANGUAGE_RUSSIAN = 15,
    eLANGUAGE_THAI = 16,
    eLANGUAGE_POLISH = 17,
    eLANGUAGE_FINNISH = 18,
    eLANGUAGE_NORWEGIAN = 19,
    eLANGUAGE_TOTAL = 20,
};

eLanguages GetCurrentLanguage();
void SetCurrentLanguage(eLanguages language);

} // namespace Localize
