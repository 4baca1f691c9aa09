// Loads arbitrary bytes as a vault image and its data, reads every
// collection of every class back, then unloads. Input: a 4-byte image size,
// the image, then the data.
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Nokra/bMemory.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Physics/Core/Curve.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Splits an input into a vault image and its data, loads both through the attribute database,
// reads the result back and takes it down again. LoadAndUnload is one such cycle, and
// ReadEverything works on the global database which that cycle has filled, so it runs only after a
// successful Initialize. The entry point makes two cycles and compares free memory around the
// second. NullGC reports data as released without freeing it, because LoadAndUnload owns both
// copies and frees them itself.
class NullGC : public Attrib::IGarbageCollector {
public:
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
};

// The extra 16 bytes mean that even an empty part asks for a real allocation. The caller frees the
// result with bFree.
void *Copy(const uint8_t *p, size_t n) {
    void *q = bMalloc(static_cast<int>(n + 16), bMemoryAlignmentFlags(16));
    if (q && n)
        std::memcpy(q, p, n);
    return q;
}

// A key of zero ends both the class walk and the collection walk. The caller has made sure that
// the database exists.
void ReadEverything() {
    Attrib::Database &db = *Attrib::Database::sThis;
    for (Attrib::Key ck = db.GetFirstClass(); ck; ck = db.GetNextClass(ck)) {
        const Attrib::Class *cls = db.GetClass(ck);
        for (Attrib::Key k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k)) {
            Attrib::Instance inst(cls->GetCollection(k), 0);
            for (Attrib::AttributeIterator it = inst.Iterator(); it.Valid(); it.Advance()) {
                Attrib::Attribute a = inst.Get(it.GetKey());
                uint32_t size = db.GetTypeDesc(a.GetType()).mSize;
                uint8_t sink[64];
                // Bounded twice: at most 64 elements are read, and at most the 64 bytes of sink
                // from each. A 44-byte Curve is copied whole, a larger type only in part. Elements
                // without a pointer are skipped.
                for (uint32_t i = 0; i < a.GetLength() && i < 64; ++i)
                    if (const void *p = a.GetInternalPointer(i))
                        std::memcpy(sink, p, size < sizeof(sink) ? size : sizeof(sink));
                if (a.GetType() == Attrib::StringToTypeID("Attrib::RefSpec"))
                    (void)a.Get<Attrib::RefSpec>(0).GetCollection();
                // A loaded blob's bytes lie inside the vault's data.
                if (a.GetType() == Attrib::StringToTypeID("Attrib::Blob") && size >= sizeof(Attrib::Blob))
                    for (uint32_t i = 0; i < a.GetLength() && i < 64; ++i) {
                        const Attrib::Blob &b = a.Get<Attrib::Blob>(i);
                        // Volatile, so that each byte of the blob is really read although the sum
                        // is never used.
                        volatile uint8_t sum = 0;
                        for (uint32_t j = 0; b.GetData() && j < b.GetSize(); ++j)
                            sum = static_cast<uint8_t>(sum + b.GetData()[j]);
                    }
                // A slot entry's references lie in the loaded data.
                if (a.GetType() == Attrib::StringToTypeID("CCarSlotEntry") && size >= sizeof(CCarSlotEntry))
                    for (uint32_t i = 0; i < a.GetLength() && i < 64; ++i) {
                        const CCarSlotEntry &e = a.Get<CCarSlotEntry>(i);
                        for (uint32_t j = 0; j < e.parts.Length(); ++j)
                            (void)e.parts.Data()[j].GetCollection();
                    }
                // A stock paint's two references are read by key, as the car's
                // paint reads them: its type has no handler to drop a cached one.
                if (a.GetType() == Attrib::StringToTypeID("CarStockPaint") && size >= sizeof(CarStockPaint))
                    for (uint32_t i = 0; i < a.GetLength() && i < 64; ++i) {
                        const CarStockPaint &e = a.Get<CarStockPaint>(i);
                        (void)e.group.GetCollectionKey();
                        (void)e.swatch.GetCollectionKey();
                    }
                // A loaded curve reads only the knots its arrays hold.
                if (a.GetType() == Attrib::StringToTypeID("Curve") && size >= sizeof(Curve))
                    for (float x : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
                        (void)a.Get<Curve>(0).GetValue(x);
            }
        }
    }
}

// Has a field for each type that ReadEverything treats specially. The base collection leaves mass
// and power to its parent, default. The second paint refers to a collection "nothing" that the
// text does not define, so a reference with no target is covered too.
const char *kSeed = R"(
vault fuzz
type float 4
type int 4
type char* 4
type Attrib::RefSpec 12
type Curve 44 curve
type Attrib::Blob 8 blob
type CCarSlotEntry 12 refs text
type CarStockPaint 40 i32 ref ref i32 f32 f32
class car layout 32
field CollectionName char* layout 0
field mass float layout 4
field gears float array max 3 layout 8
field power float
field speeds float array
field rival Attrib::RefSpec
field rivals Attrib::RefSpec array
field curve Curve
field code Attrib::Blob
field codes Attrib::Blob array
field slot CCarSlotEntry
field slots CCarSlotEntry array
field paints CarStockPaint array
collection car default
CollectionName default
mass 1000
power 100
collection car base parent default
speeds 1 2 3
gears 0.5 0.25
rival car default
rivals car default car base
curve 0 1 0 1 3 0 0.5 1 0 1 0 natural
code 1b4c7561
codes - 0102030405
slot 2 car default car base BODY
slots 0 HOOD 1 car base SPOILER
paints 0 car default car base 0 0.5 0.25 3 car base car nothing 1 0.1 0.9
)";

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    VaultImages im;
    std::string error;
    if (!WriteVault(kSeed, im, error))
        return;
    // The size goes in as raw bytes and LoadAndUnload copies it out the same way, so both use the
    // machine's byte order. For an image of 600 bytes, the image starts at offset 4 and the data
    // at 604.
    std::vector<uint8_t> seed(4);
    uint32_t n = static_cast<uint32_t>(im.mVault.size());
    std::memcpy(seed.data(), &n, 4);
    seed.insert(seed.end(), im.mVault.begin(), im.mVault.end());
    seed.insert(seed.end(), im.mBin.begin(), im.mBin.end());
    add(seed.data(), seed.size());
    TwAddKeptInputs("vault_load", add);
}

namespace {

// Needs at least 4 bytes, which the entry point guarantees; with fewer, size - 4 would wrap round.
void LoadAndUnload(const uint8_t *data, size_t size) {
    uint32_t vltSize;
    std::memcpy(&vltSize, data, 4);
    // The subtraction is on the side known to be large enough, so a huge vltSize cannot overflow
    // the test. An input of 10 bytes allows an image of up to 6.
    if (vltSize > size - 4)
        return;
    const uint8_t *vlt = data + 4;
    const uint8_t *bin = vlt + vltSize;
    size_t binSize = size - 4 - vltSize;
    NullGC gc;
    void *image = Copy(vlt, vltSize);
    void *dep = Copy(bin, binSize);
    Attrib::Vault *v =
        new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, image, vltSize, 1, &gc, "fuzz.vlt");
    uint32_t n = 0;
    v->GetDependencyList(n);
    // An image may list no dependency; the data then goes unused but is still freed below.
    if (n)
        v->ResolveDependency(0, dep, static_cast<uint32_t>(binSize), 1);
    bool ok = v->Initialize();
    if (ok && Attrib::Database::sThis)
        ReadEverything();
    // These steps run whether or not Initialize succeeded, so a partly loaded vault is taken down
    // too. The database pointer is tested afresh each time, because the database may have gone in
    // the step before. Both buffers are freed last, once the vault is released.
    v->Clean();
    v->Deinitialize();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    v->Release();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    bFree(image);
    bFree(dep);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > (1u << 20))
        return 0;
    // Twice: the first load fills the caches that stay, so whatever the
    // second keeps outlived its vault and would fill the pool in the game.
    LoadAndUnload(data, size);
    // Measured only after the first cycle, so what that one left in lasting caches is not counted.
    // A second cycle may keep up to 1024 bytes; 1025 aborts.
    const int freeBefore = bCountFreeMemory(0);
    LoadAndUnload(data, size);
    const int kept = freeBefore - bCountFreeMemory(0);
    if (kept > 1024) {
        std::fprintf(stderr, "vault_load: %d bytes outlived the vault\n", kept);
        std::abort();
    }
    if (Attrib::Database::sThis) {
        std::fprintf(stderr, "vault_load: the database outlived its vault (%u classes)\n",
                     Attrib::Database::sThis->GetNumClasses());
        std::abort();
    }
    return 0;
}
