#pragma once
// One record per package chunk of the loaded bundles: the package's name
// hash, its data for the engine (decompressed on demand for a compressed
// chunk) and, while the engine has the package loaded, its screen. The
// screen factory maps each package name to the function building its screen.

#include "Nokra/bList.hpp"

#include <cstddef>
#include <cstdint>

struct bChunk;
class FEObject;
class FEPackage;
class MenuScreen;
struct ScreenConstructorData;

typedef MenuScreen *(*MenuScreenCreateFunction)(ScreenConstructorData *data);

struct ScreenFactoryDatum {
    const char *FEngPackageFilename;
    MenuScreenCreateFunction ConstructorFunction;
};

constexpr uint32_t BCHUNK_FENG_PACKAGE = 0x30203;
constexpr uint32_t BCHUNK_FENG_PACKAGE_COMPRESSED = 0x30210;

class FEPackageData : public bTNode<FEPackageData> {
public:
    static constexpr int NUM_SCREEN_FACTORY_ROWS = 104;
    // The largest package a compressed chunk may decompress to.
    static constexpr uint32_t MAX_PACKAGE_SIZE = 4u << 20;

    int32_t LastKnownControlMask = 0;
    int32_t bWasSetupForHotchunk = 0;
    unsigned char *DataChunk = nullptr;
    bChunk *MyChunk = nullptr;
    MenuScreen *pScreen = nullptr;
    FEPackage *pPackage = nullptr;
    int16_t IsPermanent = 0;
    int16_t IsVisible = 1;
    const ScreenFactoryDatum *CreateData = nullptr;
    int32_t mArg = 0;
    // The bytes of DataChunk.
    uint32_t DataSize = 0;

    static int32_t mInScreenConstructor;

    explicit FEPackageData(bChunk *chunk);
    FEPackageData(const FEPackageData &) = delete;
    FEPackageData &operator=(const FEPackageData &) = delete;
    virtual ~FEPackageData();

    // Records are small blocks of their own size.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    unsigned int GetNameHash() const;
    // The package's bytes (their number in size), or null; a compressed
    // package is refused, with a message, when its size is out of bounds or
    // its block does not decode to exactly that size.
    unsigned char *GetDataChunk(const char *name, uint32_t *size = nullptr);
    void Activate(FEPackage *package, int arg);
    void UnActivate();
    void Close();
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);
    void NotifySoundMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2);

    static const ScreenFactoryDatum *FindScreenCreateData(unsigned hash);
    static MenuScreen *ScreenFactory(unsigned screen_filename_hash, FEPackage *package, int arg);

private:
    void FreeCopy();

    // Set when DataChunk is the decompressed copy this record allocated;
    // the chunk's header is not read again to decide it.
    bool mOwnsCopy = false;
};

extern const ScreenFactoryDatum ScreenFactoryData[FEPackageData::NUM_SCREEN_FACTORY_ROWS];

const char *GetLoadingScreenPackageName();
void SetLoadingScreenPackageName(const char *name);
