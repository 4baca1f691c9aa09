/*
 * Supplies this console's save identifiers and runs the searches for other titles' saves. The
 * region chooses the identifier, and each search builds a name pattern from it for the card
 * library. Entry patterns belong to the shared boot-up parameters and are released both on leaving
 * the flow and on destruction.
 */
#include "PS2MemcardManager.hpp"

#include <cstdio>

#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Misc/BuildRegion.hpp"
#include "Nokra/bPrintf.hpp"

namespace Qiv::Memcard {

using namespace OvurmcIface;

MemcardManager *MemcardManager::CreateInstance() {
    return new PS2MemcardManager();
}

// A build that matches none of the three regions keeps "BA". The text is cut to 12 characters and
// its terminator.
void PS2MemcardManager::GetTitleId(char (&out)[kTitleIdLength + 1]) {
    const char *prefix = "BA";
    if (BuildRegion::IsEurope())
        prefix = "BE";
    else if (BuildRegion::IsKorea())
        prefix = "BK";
    else if (BuildRegion::IsAsia())
        prefix = "BI";
    bSNPrintf(out, sizeof(out), "%s%s", prefix, BuildRegion::GetSlusCode());
    out[6] = '-';
}

PS2MemcardManager::~PS2MemcardManager() {
    DeleteNamePatterns();
}

void PS2MemcardManager::OnExitFlow() {
    DeleteNamePatterns();
    MemcardManager::OnExitFlow();
}

// The earlier titles' identifiers are this build's own: no save of theirs
// exists on a card of this game, so these finds list nothing.
void PS2MemcardManager::FindEarlierTitleAEntries() {
    FindOldEntries("BASLUS-20001");
}

void PS2MemcardManager::FindEarlierTitleBEntries() {
    const char *id = BuildRegion::IsEurope()  ? "BESLES-50002"
                     : BuildRegion::IsKorea() ? "BKSLKA-50002"
                     : BuildRegion::IsAsia()  ? "BISLPS-50002"
                                              : "BASLUS-20002";
    FindOldEntries(id);
}

OvurmcIface::GameInfo *PS2MemcardManager::CreateGameInfo() {
    char titleId[kTitleIdLength + 1];
    GetTitleId(titleId);
    return new GameInfo(mpGameTitle, titleId, true, false);
}

// Clearing each pointer lets OnExitFlow and the destructor both call this without a double delete.
// The patterns must come from new[].
void PS2MemcardManager::DeleteNamePatterns() {
    if (!mpBootupParams)
        return;
    for (const char *&pattern : mpBootupParams->mEntryNamePattern) {
        delete[] const_cast<char *>(pattern);
        pattern = nullptr;
    }
}

// Save types without a file take no slot: if type 1 of three has none, types 0 and 2 fill slots 0
// and 1. The loop stops at 16 types.
void PS2MemcardManager::InitEntryNamePatterns() {
    const int n = mpFeInterface->GetNumBootCheckSaveTypes();
    int count = 0;
    for (int i = 0; i < n && i < 16; ++i)
        if (IMemcardFile *file = mpFeInterface->GetIMemcardFile(i))
            MakeNamePattern(count++, file);
    mpBootupParams->mNumEntryNamePattern = static_cast<uint32_t>(count);
}

// The held request captures the pointer and not the text, so the identifier must outlive it; the
// callers here pass literals or null.
void PS2MemcardManager::FindOldEntries(const char *titleId) {
    if (HoldRequest([this, titleId] { FindOldEntries(titleId); }))
        return;
    mNumEntries = 0;
    if (!titleId) {
        // Made alike in a replay: the input log does not carry it.
        IJoyHelper::sQuiet = true;
        // No search is started for a null id, so completion is reported directly with zero
        // entries.
        FindEntriesDone(STATUS_OK);
        IJoyHelper::sQuiet = false;
        return;
    }
    MEMCARD_SAFE_DELETE(mpTitleInfo);
    mpTitleInfo = new TitleInfo();
    mpTitleInfo->Init(TITLE_ALTERNATE, titleId, NAME_PATH, FORMAT_LAYER2);
    char *pattern = new char[64];
    std::snprintf(pattern, 64, "%s*/%s*", titleId, titleId);
    if (OvurmcIface::MemcardInterface *library = Library())
        library->FindEntries(pattern, mpTitleInfo);
    delete[] pattern;
}

} // namespace Qiv::Memcard
