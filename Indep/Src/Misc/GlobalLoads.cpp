#include "Misc/GlobalLoads.hpp"

#include "Lumivex/Texture.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"

#include "Frontend/FEManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bSharedString.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Render/Render.hpp"
#include "World/CarLoader.hpp"
#include "World/CarSlotID.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "Nokra/bStringHash.hpp"

DemoDiscManager TheDemoDiscManager;

void *GlobalMemoryFile = nullptr;
void *InGameMemoryFile = nullptr;
bool TrackStreamerLoadingBarUp = false;
int FreeMemoryEnteringGame = 0;
int RealTimeFramesEnteringGame = 0;
int LeakDetectorFreeMemory = 0;
int LeakDetectorAllocationNumber = 0;
int LeakDetectorLargestAlloc = 0;
int CarLoaderPoolSizes[2] = {3250, 1500};
int RunPrecullingTool = 0;
unsigned int TicksBootLoadingScreen = 0;
int BuildVersionChangelistNumber = 0;
char BuildVersionMachine[32];
char BuildVersionChangelistNameStorage[128];
char BuildVersionName[32];
char BuildVersionFullName[32];

void DemoDiscManager::SuspendPlayTimer() {
    if (StartPlayTime.IsSet()) {
        TotalPlayTime += static_cast<float>((RealTimer - StartPlayTime).PackedTime) * 0.00025f;
        StartPlayTime = Timer(0);
    }
}

void DemoDiscManager::ResumePlayTimer() {
    if (!StartPlayTime.IsSet())
        StartPlayTime = RealTimer;
}

int CalculateCarLoaderPoolSize(bool splitScreen) {
    int size = CarLoaderPoolSizes[splitScreen ? 1 : 0] * 1024;
    if (EmergencySaveMemory)
        size -= 262144;
    if (RunPrecullingTool)
        size /= 2;
    return size;
}

int CalculateTrackStreamerPoolSize() {
    int size = IsSoundEnabled ? 8499200 : 9011200;
    if (EmergencySaveMemory)
        size -= 262144;
    if (RunPrecullingTool)
        size += 1048576;
    else if (!IsSoundEnabled)
        size += 524288;
    return size;
}

namespace {
void MemoryFileLoaded(void *image, int result, void *name) {
    const char *filename = static_cast<const char *>(name);
    // A track-pool block has no allocator header to size it: the pool knows.
    const int size = TheTrackStreamer.IsUserMemory(image) ? TheTrackStreamer.GetUserMemorySize(image) : -1;
    if (result == 0)
        AddMemoryFile(image, size, filename);
    else
        bReleasePrintf("ERROR: memory file \"%s\" could not be read\n", filename);
    bFreeSharedString(filename);
}
} // namespace

void *LoadMemoryFile(const char *name, int allocFlags) {
    int size = GetQueuedFileSize(name);
    if (size <= 0) {
        bPrintf("GlobalLoads: memory file \"%s\" not found\n", name);
        return nullptr;
    }
    void *image = bMalloc(size, allocFlags);
    if (!image)
        return nullptr;
    AddQueuedFile2(image, name, 0, size, MemoryFileLoaded, image,
                   const_cast<char *>(bAllocateSharedString(name)), nullptr);
    return image;
}

void BlockUntilMemoryFileLoaded(void *image) {
    if (image)
        BlockWhileQueuedFileBusy();
}

void UnloadMemoryFile(void *image) {
    if (!image)
        return;
    RemoveMemoryFile(image);
    bFree(image);
}

void LoadGlobalAChunks() {
    LoadResourceFile("GLOBAL\\GLOBALA.BUN", RESOURCE_FILE_GLOBAL, 0, nullptr, nullptr, 0, 0);
}

void LoadUniqueBootTextures() {
    WaitForResourceLoadingComplete();
    ResourceFile *file =
        CreateResourceFile("GLOBAL\\UNIQUEBOOTTEXTURES.BIN", RESOURCE_FILE_FRONTEND, 0, 0, 0);
    file->SetAllocationParams(0x2040, "GLOBAL\\UNIQUEBOOTTEXTURES.BIN");
    file->BeginLoading(nullptr, nullptr);
    WaitForResourceLoadingComplete();
}

void LoadGlobalChunks() {
    InitializeCarSlotIDNamesTable();
    ResourceFile *b =
        LoadResourceFile("GLOBAL\\GLOBALB.LZC", RESOURCE_FILE_GLOBAL, 9, nullptr, nullptr, 0, 0);
    // Renamed once loaded, so that a problem with it names the file on the disc.
    WaitForResourceLoadingComplete();
    b->SetFilename("GLOBAL\\GLOBALB.BUN");
    // One block for the streamer, the car loader and the frame buffers.
    int carLoaderSize = CalculateCarLoaderPoolSize(false);
    const unsigned int frame = eGetDesiredFrameMallocBufferSize(false);
    TheTrackStreamer.InitMemoryPool(CalculateTrackStreamerPoolSize() + carLoaderSize +
                                    static_cast<int>(frame));
    eAllocateFrameMallocBuffers(frame, TrackStreamer::kPoolNumber);
    TheCarLoader.SetMemoryPoolSize(carLoaderSize);
    GlobalMemoryFile = LoadMemoryFile("Global\\GlobalMemoryFile.bin", 0x1007);
    BootLoadingScreen(1, "LoadGlobalChunks");
    BlockUntilMemoryFileLoaded(GlobalMemoryFile);
    const char *attributes = "GLOBAL\\ATTRIBUTES.BIN";
    int size = 0;
    void *pack = bGetFile(attributes, &size, 0x1040);
    if (pack) {
        static void *sDatabaseVaultData = nullptr;
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(size), "db",
                                                        &sDatabaseVaultData, 0, true, attributes);
        bFree(pack);
    } else if (bFileSize(attributes) < 0) {
        ReportFileProblem("GlobalLoads", attributes, "missing from the disc; no attribute database");
    } else {
        ReportFileProblem("GlobalLoads", attributes, "cannot be read; no attribute database");
    }
    BootLoadingScreen(2, "LoadGlobalChunks");
    LoadCarsVault();
    WaitForResourceLoadingComplete();
    const char *dynamicTextures = "GLOBAL\\DYNTEX.BIN";
    if (eLoadStreamingTexturePack(dynamicTextures, nullptr, nullptr, 0)) {
        eWaitForStreamingTexturePackLoading(dynamicTextures);
        unsigned int hash = 0xAB0E817D;
        if (!GetTextureInfo(hash, 0, 0))
            eLoadStreamingTexture(&hash, 1, nullptr, nullptr, 0, -1);
    } else {
        ReportFileProblem("GlobalLoads", dynamicTextures,
                          "missing or not a streaming pack; no dynamic textures");
    }
    WaitForResourceLoadingComplete();
    eWaitForStreamingTexturePackLoading(nullptr);
    Render::PostGlobalChunkInit();
    eDisplayFrame();
    AllowCompressedStreamingTexturesInThisPoolNum = TrackStreamer::kPoolNumber;
    InitializeSoundLoad();
    ReadBuildVersionScript();
    BlockWhileQueuedFileBusy();
    TheCarLoader.LoadStreamingHeaders();
    UnloadMemoryFile(GlobalMemoryFile);
    GlobalMemoryFile = nullptr;
    eWaitForStreamingTexturePackLoading(nullptr);
    eWaitForStreamingSolidPackLoading(nullptr);
    WaitForResourceLoadingComplete();
    LoadFrontEndVault(true, false, false);
}

void BootLoadingScreen(int, const char *) {
    if (TicksBootLoadingScreen == 0)
        TicksBootLoadingScreen = bGetTicker();
    // Drawn at once: start-up runs outside the main loop.
    if (FEManager::mInstance)
        FEManager::mInstance->Update();
    eDisplayFrame();
}

void PopBootLoadingScreen(const char *) {}

void HandleTrackStreamerLoadingBar() {}

const char *const kBuildVersionScript = "..\\..\\World\\Global\\Pipeline\\BuildVersion.moo";

namespace {
void ReadBuildVersionString(KavoScript &script, const char *command, char *out, int size) {
    script.Rewind();
    if (!script.GetNextCommand(command))
        return;
    if (const char *text = script.GetNextArgument())
        bSafeStrCpy(out, text, size);
}
} // namespace

// A development file: a disc without it keeps the empty version strings.
void ReadBuildVersionScript() {
    if (!bFileExists(kBuildVersionScript)) {
        bPrintf("GlobalLoads: no build version script \"%s\"\n", kBuildVersionScript);
        return;
    }
    KavoScript script(kBuildVersionScript, false);
    if (script.IncludeRefused()) {
        bPrintf("GlobalLoads: \"%s\" refused: %s", kBuildVersionScript, script.GetError());
        return;
    }
    script.Rewind();
    if (script.GetNextCommand("ChangelistNumber:"))
        BuildVersionChangelistNumber = script.GetNextArgumentInt();
    ReadBuildVersionString(script, "Machine:", BuildVersionMachine, sizeof(BuildVersionMachine));
    ReadBuildVersionString(script, "ChangelistName:", BuildVersionChangelistNameStorage,
                           sizeof(BuildVersionChangelistNameStorage));
    ReadBuildVersionString(script, "BuildVersionName:", BuildVersionName, sizeof(BuildVersionName));
    ReadBuildVersionString(script, "BuildVersionFullName:", BuildVersionFullName,
                           sizeof(BuildVersionFullName));
    bPrintf("Changelist: %s\n", BuildVersionChangelistNameStorage);
}

void GetBuildVersionName(char *buffer, int size) {
    bSafeStrCpy(buffer, "Release", size);
}

void EnableBarrierSceneryGroup(const char *name, bool flip_artwork) {
    if (!TheVisibleSectionManager.GetGroupInfo(name))
        return;
    const unsigned int hash = bStringHash(name);
    TheVisibleSectionManager.EnableGroup(hash);
    EnableSceneryGroup(hash, flip_artwork);
    TheTrackPathManager.EnableBarriers(name);
}

void InitTopologyAndSceneryGroups() {
    TrackLoader::InitTopologyAndSceneryGroups();
}

void CloseTopologyAndSceneryGroups() {
    TrackLoader::CloseTopologyAndSceneryGroups();
}

void SetLeakDetector() {
    LeakDetectorFreeMemory = bCountFreeMemory(0);
    LeakDetectorAllocationNumber = bMemoryGetAllocationNumber();
    LeakDetectorLargestAlloc = bLargestMalloc(0);
}

void CheckLeakDetector(const char *) {}

void CheckForHolesInMemory() {}

void ActivateMemorySponge() {
    FreeMemoryEnteringGame = bLargestMalloc(0);
    RealTimeFramesEnteringGame = RealTimeFrames;
}

void DeactivateMemorySponge() {
    FreeMemoryEnteringGame = 0;
    RealTimeFramesEnteringGame = 0;
}
