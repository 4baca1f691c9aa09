#pragma once
// The game's languages: which one is current, its files (global, front-end
// and in-game texts) and font textures, loaded and dropped as the game moves
// between the front end and races, and the chunk loaders that hand the
// files' tables to the localiser.

#include "Frontend/Localization/LocalizeTables.hpp"
#include "Localizer/LocalizerManager.hpp"

struct bChunk;
struct bPrintfLocaleInfo;
class ResourceFile;

namespace Localize {

using Qiv::Localizer::eLanguageType;
using Qiv::Localizer::FormatArgument;

struct FontNameInfo {
    static constexpr int kMaxFonts = 8;
    unsigned int GlobalFonts[kMaxFonts];
    unsigned int InGameFonts[kMaxFonts];
    unsigned int FrontendFonts[kMaxFonts];
    bool GlobalFontsLoaded;
    bool InGameFontsLoaded;
    bool FrontendFontsLoaded;
};

struct LanguageInfo {
    static constexpr int kFilenameSize = 64;
    eLanguages Language;
    const char *Name;
    const char *StreamFilter;
    char GlobalResourceFilename[kFilenameSize];
    char FrontendResourceFilename[kFilenameSize];
    char IngameResourceFilename[kFilenameSize];
    FontNameInfo *pFontNameInfo;
    bPrintfLocaleInfo *pbPrintfLocaleInfo;
};

// Start-up: sizes and makes the language pool from the files on the disc,
// sets up the localiser and loads the console's language.
void InitLocalization();
// Drops the current language's files and loads the new one's set for the
// game-flow state; nothing when the language is already current.
void SetCurrentLanguage(eLanguages language);
void LoadCurrentLanguage();
eLanguages GetCurrentLanguage();
eLanguages GetOSLanguage();

// Brings the loaded files and font textures to the requested set.
void LoadLanguageResources(bool global, bool frontend, bool ingame, bool wait);
// Frees the front-end texts' pool (and the front-end file, if still in it).
void CloseFELanguageMemoryPool();

const LanguageInfo *GetLanguageInfo(eLanguages language);
// "UNKNOWN" and "EN" for a language without a row.
const char *GetLanguageName(eLanguages language);
const char *GetLanguageStreamFilter(eLanguages language);

// The loaded file in slot 0 (global), 1 (front-end or in-game) or 2, or null.
ResourceFile *GetLanguageResourceFile(int slot);
bool AreFrontendRecordsLoaded();
const FontNameInfo &GetFontNameInfo();
int GetLanguageMemoryPoolNumber();
int GetLanguageMemoryPoolSize();
int GetFELanguageMemoryPoolNumber();
int GetFELanguageMemoryPoolSize();

// The fixed chunk loaders: 0x39000 language tables, 0x39001 histograms.
int LoaderLanguage(bChunk *chunk);
int UnloaderLanguage(bChunk *chunk);
int LoaderLanguageHistogram(bChunk *chunk);
int UnloaderLanguageHistogram(bChunk *chunk);

Qiv::Localizer::LocalizerManager &GetLocalizer();

// Conversions between packed and wide text; each output is terminated.
void WideToCharString(char *out, unsigned int max, const short *wide);
bool PackedStringToWideString(unsigned short *out, int maxChars, const char *packed);
bool WideStringToPackedString(char *out, int maxBytes, const unsigned short *wide);
// Wide text as UTF-8, cut at a whole character to fit size bytes.
void WideToUtf8(char *out, int size, const unsigned short *wide);

// The placeholder formatter ({n:type}), with the format given or as the
// text of a label hash (the default text when it is missing).
int FormatStringExplicit(char *out, int outSize, const char *format, const FormatArgument *args, int numArgs);
int FormatStringExplicit(char *out, int outSize, unsigned int formatHash, const FormatArgument *args,
                         int numArgs);
int FormatDate(char *out, int outSize, int day, int month, int year, bool prefix);
// Modes as LocalizerManager::FormatTime; the prefix is dropped for the
// single modes 1, 2, 4, 8 and 16.
int FormatTime(char *out, int outSize, int hours, int minutes, int seconds, int fraction, bool prefix,
               int mode);

} // namespace Localize
