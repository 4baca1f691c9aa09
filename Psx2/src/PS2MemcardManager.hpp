#pragma once
// This console's memory-card manager: the save title identifier, the
// file-name limit, the icon, the overwrite question's message, one entry
// pattern per start-up save type, and the finders of earlier titles' saves.

#include "Frontend/MemoryCard/MemcardManager.hpp"

namespace Qiv::Memcard {

class PS2MemcardManager : public MemcardManager {
public:
    static constexpr int kTitleIdLength = 12;

    // Region prefix ("BE", "BK", "BI" or "BA"), then the disc title code,
    // with the seventh character made a hyphen. `out` holds 13 bytes.
    static void GetTitleId(char (&out)[kTitleIdLength + 1]);

    ~PS2MemcardManager() override;
    int GetMaxFilenameLength() const override { return 6; }
    void OnExitFlow() override;
    void FindEarlierTitleACollectorsEditionEntries() override { FindOldEntries(nullptr); }
    void FindEarlierTitleAEntries() override;
    void FindEarlierTitleBCollectorsEditionEntries() override { FindOldEntries(nullptr); }
    void FindEarlierTitleBEntries() override;
    void FindEarlierTitleCEntries() override { FindOldEntries(nullptr); }
    const char *GetIconFilePath() const override { return "memcard"; }
    const char *GetIconFilename() const override { return "slime1.ico"; }
    OvurmcIface::GameInfo *CreateGameInfo() override;
    void DeleteNamePatterns() override;
    void InitEntryNamePatterns() override;
    int GetConfirmOverwriteMsgID() override { return 23; }

    // A find among another title's entries; a null id finds nothing at once.
    void FindOldEntries(const char *titleId);
};

} // namespace Qiv::Memcard
