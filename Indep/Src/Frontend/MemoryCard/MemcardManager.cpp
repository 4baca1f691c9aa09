#include "Frontend/MemoryCard/MemcardManager.hpp"

#include <cstdio>

#include "Database/DAL/DALManager.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Misc/Startup.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "corelocale/Locale.hpp"
#include "ovurmemcard/source/lib/ps2/OvurmcLocale.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"

namespace Qiv::Memcard {

MemcardManager *MemcardManager::spInstance = nullptr;
bool MemcardManager::mMemcardEnabled = true;

namespace {
constexpr unsigned int kGameTitleShortHash = 0xFAB1E830;
}

int FEMemcardInterface::IsMemcardEnabled() const {
    return ::IsMemcardEnabled != 0 ? 1 : 0;
}

const char *FEMemcardInterface::GetProfileName() const {
    // The stored name may fill its field without a terminator.
    static char name[UserProfile::kNameSize + 1];
    UserProfile *profile = UserProfile::spUserProfiles[0];
    name[0] = 0;
    if (profile)
        profile->GetName(name, sizeof(name));
    return name;
}

const char *FEMemcardInterface::MemcardGameTitleShort() const {
    return Localize::GetLocalizedString(kGameTitleShortHash);
}

int FEMemcardInterface::GetGameVersion() const {
    int version = 0;
    return gTheDALManager.GetInt(19010, version) ? version : 0;
}

bool FEMemcardInterface::GetGameVersionValid(int version) const {
    int valid = 0;
    return gTheDALManager.GetInt(19011, valid, version) && valid != 0;
}

MemcardManager::MemcardManager() {
    if (!spInstance)
        spInstance = this;
}

MemcardManager::~MemcardManager() {
    if (spInstance == this)
        spInstance = nullptr;
    if (Ovurmc::Locale::GetLocaleGetStrCallback() == &StaticGetOvurmcMsg)
        Ovurmc::Locale::SetLocaleGetStrCallback(nullptr);
    delete mpLocale;
    bFree(mpOvurmcMsgFile);
}

void MemcardManager::Init() {
    if (spInstance)
        return;
    MemcardManager *manager = new MemcardManager();
    manager->mpFeInterface = new FEMemcardInterface();
}

void MemcardManager::ConvertAsciiToSjisString(const char *ascii, unsigned short *sjis, size_t capacity) {
    static const Ovurmc::Sjis converter;
    converter.Ascii2SjisString(reinterpret_cast<const unsigned char *>(ascii), sjis, capacity);
}

const char *MemcardManager::GetOvurmcMsg(int id) const {
    return mpLocale ? mpLocale->GetString(id) : nullptr;
}

const char *MemcardManager::StaticGetOvurmcMsg(int id) {
    return spInstance ? spInstance->GetOvurmcMsg(id) : nullptr;
}

void MemcardManager::ReportSaveFiles() const {
    bReleasePrintf("Save files: %d profile record(s), %d career record(s); %d memory-card message text(s)\n",
                   ProfileSavables().size(), CareerSavables().size(),
                   mpLocale ? mpLocale->GetState(Qiv::Core::Locale::STRINGCOUNT) : 0);
}

void MemcardManager::LoadOvurmcMessages(Localize::eLanguages language) {
    mLanguage = language;
    if (!JyxMemcardInterface::sInstance)
        new JyxMemcardInterface();
    Ovurmc::Locale::SetLocaleGetStrCallback(&StaticGetOvurmcMsg);

    delete mpLocale;
    mpLocale = nullptr;
    bFree(mpOvurmcMsgFile);
    mpOvurmcMsgFile = nullptr;

    const char *languageName =
        language == Localize::eLANGUAGE_LARGEST || language == Localize::eLANGUAGE_LABELS
            ? "ENGLISH"
            : Localize::GetLanguageName(Localize::GetCurrentLanguage());
    char name[96];
    std::snprintf(name, sizeof(name),
                  language == Localize::eLANGUAGE_MEXICAN ? "memcard/LOCALE_%s_SPANISH.loc"
                                                          : "memcard/LOCALE_%s.loc",
                  languageName ? languageName : "UNKNOWN");
    if (!bFileExists(name))
        std::snprintf(name, sizeof(name), "memcard/LOCALE_ENGLISH.loc");
    if (!bFileExists(name))
        return;
    int size = 0;
    void *file = bGetFile(name, &size, 0);
    if (!file)
        return;
    // A damaged table is refused whole: the library then has no texts.
    if (const char *problem = Qiv::Core::Locale::Validate(file, static_cast<size_t>(size))) {
        ReportFileProblem("Memory card", name, "%s", problem);
        bFree(file);
        return;
    }
    mpOvurmcMsgFile = file;
    mpLocale = new Qiv::Core::Locale(file, Qiv::Core::Locale::CT_UNICODE);
    mpLocale->SetLanguage(0);
}

} // namespace Qiv::Memcard
