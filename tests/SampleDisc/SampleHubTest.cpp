// The race day's hub on the sample disc: its bundle with the seven hub
// packages and their pictures (under the name the game asks for), the
// reward markers' pictures in the dynamic texture pack, the front-end vault
// it brings and the hub's texts in both languages.

#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "SampleDisc/SampleStreamingFixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lets a vault of the test go, with its files and what it made.
void UnloadPackVault(Attrib::Vault *&vault, const char *name) {
    if (!vault)
        return;
    vault->Clean();
    vault->Deinitialize();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    vault->Release();
    vault = nullptr;
    RemoveDepFile((std::string(name) + ".bin").c_str());
    RemoveVault((std::string(name) + ".vlt").c_str());
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

class SampleHub : public SampleStreaming {
protected:
    const char *Name() const override { return "SampleHub"; }
};

TEST_F(SampleHub, TheHubBundleHoldsTheSevenPackagesAndTheirPictures) {
    FEPackageManager::Init();
    int size = 0;
    const char *name = "GLOBAL\\InGameHub.bun";
    void *bundle = bGetFile(name, &size, 0x2000);
    ASSERT_NE(bundle, nullptr) << name;
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(bundle), size, name));
    for (const char *package :
         {"FEHubOnline.fng", "FEHubProgress.fng", "FEMarkerSelection.fng", "FE_SelectRewardCar.fng",
          "FEHubForcedCarRepair.fng", "FESdominate.fng", "FESSHubWinDialog.fng", "FeBlueprint_Summary.fng"})
        EXPECT_NE(FEPackageManager::mInstance->FindFEPackageData(package), nullptr) << package;
    // The face-down markers, the bars and the event modes' icons.
    for (unsigned hash : {bStringHash("CROWNSMALL"), bStringHash("HUB_37"), bStringHash("HUB_BAR_WIN"),
                          0xAAACD81Du, 0x00119144u, 0xAAAB31E9u, 0x011FD6DCu})
        EXPECT_NE(GetTextureInfo(hash, 0, 0), nullptr) << std::hex << hash;
    const TextureInfo *bar = GetTextureInfo(bStringHash("HUB_BAR_DOMINATE"), 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Width, 256) << "the bars' window slides over 256 texels";
    UnloadChunks(static_cast<bChunk *>(bundle), size, name);
    bFree(bundle);
    EXPECT_EQ(FEPackageManager::mInstance->FindFEPackageData("FEHubOnline.fng"), nullptr);
}

// After a race the front-end vault is not loaded: the hub's bundle brings
// it, and its making is what hands a race day's waiting rewards out. A
// vault made in place from the bundle goes with it.
TEST_F(SampleHub, TheHubBundleBringsTheFrontEndVaultAndTakesItAway) {
    if (sFrontEndVault)
        UnloadFrontEndVault();
    ASSERT_EQ(sFrontEndVault, nullptr);
    static int loads = 0, made = 0;
    loads = made = 0;
    const FEVaultLoadedCallback previous = SetFEVaultLoadCallback([](bool ok) {
        ++loads;
        made += ok ? 1 : 0;
    });
    // The front-end vault fills the database's classes: the database first.
    int dbSize = 0;
    void *dbPack = bGetFile("GLOBAL\\ATTRIBUTES.BIN", &dbSize, 0x1040);
    ASSERT_NE(dbPack, nullptr);
    void *dbData = nullptr;
    Attrib::Vault *const savedDb = gDatabaseVault;
    gDatabaseVault = InitializeSingleAttributeVault(dbPack, static_cast<uint32_t>(dbSize), "db", &dbData, 0,
                                                    true, "GLOBAL\\ATTRIBUTES.BIN");
    bFree(dbPack);
    ASSERT_NE(gDatabaseVault, nullptr);
    int size = 0;
    const char *name = "GLOBAL\\InGameHub.bun";
    void *bundle = bGetFile(name, &size, 0x2000);
    ASSERT_NE(bundle, nullptr) << name;
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(bundle), size, name));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(made, 1);
    EXPECT_NE(sFrontEndVault, nullptr);
    UnloadChunks(static_cast<bChunk *>(bundle), size, name);
    EXPECT_EQ(sFrontEndVault, nullptr) << "no vault is left over freed bytes";
    bFree(bundle);
    SetFEVaultLoadCallback(previous);
    UnloadPackVault(gDatabaseVault, "db");
    if (dbData)
        bFree(dbData);
    gDatabaseVault = savedDb;
}

TEST_F(SampleHub, TheMarkersPicturesStreamAndTheHubTextsAreInBothLanguages) {
    ASSERT_TRUE(eLoadStreamingTexturePack("GLOBAL\\DYNTEX.BIN", nullptr, nullptr, 0));
    eWaitForStreamingTexturePackLoading("GLOBAL\\DYNTEX.BIN");
    for (const char *picture :
         {"CASH_ICON", "MARKER_REPAIR_CAR", "MARKER_TOTAL_CAR", "MARKER_FREE_CAR", "MARKER_FREE_PACKAGE"})
        EXPECT_NE(StreamingTexturePackLoader.GetStreamingEntry(bStringHashUpper(picture)), nullptr)
            << picture;
    eUnloadStreamingTexturePack("GLOBAL\\DYNTEX.BIN");

    // The hub is up in a race's world as well as in the front end: its
    // texts are in the global files, which both keep loaded.
    for (const char *file : {"LANGUAGES\\ENGLISH_GLOBAL.BIN", "LANGUAGES\\RUSSIAN_GLOBAL.BIN"}) {
        SCOPED_TRACE(file);
        int size = 0;
        void *texts = bGetFile(file, &size, 0x2000);
        ASSERT_NE(texts, nullptr);
        ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(texts), size, file));
        // The hub screen's, the markers', the reward car's, the repair
        // screen's and the celebration's texts.
        for (unsigned label : {0x9140B543u, 0xD6245D5Cu, 0xE97F5CFCu, 0x3343C112u, 0x1D541FE6u, 0xB100DC17u,
                               0x0F63CBE1u, 0xC79C30CFu, 0x6984B5B7u, bStringHash("HUB_TITLE")})
            EXPECT_TRUE(Localize::DoesStringExist(label)) << std::hex << label;
        // A question's second button goes ahead: it reads yes.
        if (std::string(file).find("ENGLISH") != std::string::npos) {
            EXPECT_STREQ(Localize::GetLocalizedString(FEDialogScreen::kLabelYes), "Yes");
            EXPECT_STREQ(Localize::GetLocalizedString(FEDialogScreen::kLabelNo), "No");
        }
        UnloadChunks(static_cast<bChunk *>(texts), size, file);
        bFree(texts);
    }
}

} // namespace
