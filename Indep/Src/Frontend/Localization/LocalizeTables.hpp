// Generated table of the languages, their number formats and font textures; not edited by hand.
// Rows: language, name, stream filter, decimal, group, group length.
#pragma once

namespace Localize {

// Real languages run from 0 to 19. eLANGUAGE_FIRST shares 0 with English, while eLANGUAGE_LAST and
// eLANGUAGE_TOTAL are both 20, one past Norwegian, so a loop over the languages has to stop before
// eLANGUAGE_LAST. Having a value here does not mean having a row in kLanguageRows: 11, 12, 13 and
// 16 have none.
enum eLanguages {
    eLANGUAGE_NONE = -1,
    eLANGUAGE_ENGLISH = 0,
    eLANGUAGE_FIRST = 0,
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
    eLANGUAGE_LAST = 20,
    eLANGUAGE_TOTAL = 20,
    eLANGUAGE_LARGEST = 21,
    eLANGUAGE_LABELS = 22,
    eLANGUAGE_MAX = 23,
};

} // namespace Localize

namespace Localize::Tables {

// The separators are single characters and GroupLength is a small number held in a char, 3 and not
// '3'. With row 0, 1234567.5 is written 1,234,567.5; with row 2 it is 1.234.567,5.
struct LanguageRow {
    int Language;
    const char *Name;
    const char *StreamFilter;
    char Decimal;
    char Group;
    char GroupLength;
};

// The rows are not in the order of the enum: index 7 holds language 17, for example. Find a row by
// its Language field, not by using the language as an index.
constexpr LanguageRow kLanguageRows[] = {
    {0, "ENGLISH", "EN", '.', ',', 3},    {1, "FRENCH", "FR", ',', ' ', 3},
    {2, "GERMAN", "GE", ',', '.', 3},     {3, "ITALIAN", "IT", ',', '.', 3},
    {4, "SPANISH", "SP", ',', '.', 3},    {5, "DUTCH", "EN", ',', '.', 3},
    {6, "SWEDISH", "EN", ',', ' ', 3},    {17, "POLISH", "EN", ',', ' ', 3},
    {18, "FINNISH", "EN", ',', ' ', 3},   {7, "DANISH", "EN", ',', '.', 3},
    {8, "HUNGARIAN", "EN", ',', '.', 3},  {9, "CZECH", "EN", ',', ' ', 3},
    {10, "MEXICAN", "EN", '.', ',', 3},   {15, "RUSSIAN", "RU", '.', ',', 3},
    {19, "NORWEGIAN", "EN", '.', ',', 3}, {14, "JAPANESE", "JA", '.', ',', 3},
};
// Has to equal the number of rows above, as nothing here derives it from the array.
constexpr int kNumLanguageRows = 16;
// The three font lists differ in length and each ends in 0.
constexpr unsigned int kGlobalFonts[] = {0x94AF4029, 0x2AB5F1C2, 0};
constexpr unsigned int kInGameFonts[] = {0xEA23AE36, 0};
constexpr unsigned int kFrontendFonts[] = {0x2BD9F6BD, 0x94C02EF1, 0};
constexpr const char *kLanguageTexturesName = "LANGUAGES\\LANGUAGETEXTURES.BIN";
constexpr const char *kDefaultLabel = "DEBUG_UNLOCALIZED";
constexpr const char *kDateEuropeLabel = "ID_COMMON_DATE_FORMAT_EUROPE";
constexpr const char *kDateLabel = "ID_COMMON_DATE_FORMAT";
constexpr const char *kTimeLabel = "ID_COMMON_TIME_FORMAT";
constexpr const char *kNumberLabel = "ID_COMMON_NUMBER";
constexpr const char *kCurrencyLabel = "ID_COMMON_CURRENCY";
constexpr unsigned int kKeepLeadingZerosHash = 0xBE88E9C6;

} // namespace Localize::Tables
