// Fuzz target of the disc device's ISO 9660 directory reader: the input is
// read both as a bare directory area (walked and hashed directly) and, when
// it is large enough, as a whole disc image that the device builds its
// directory from and opens and reads a file of.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Host/cdvd/sceCd.hpp"
#include "ovurcore/filesys/cddvd_device.hpp"
#include "ovurcore/system/Print.hpp"
#include "ovurcore/system/Thread.hpp"
#include "tools/lib/IsoImage.hpp"

namespace {

void Quiet() {
    static bool done = false;
    if (done)
        return;
    done = true;
    THREAD_init();
    PRINTchannellist[PRINT_ALERT].enabled = 0; // damaged input is expected: no message flood
    sceCdInit(CDVD_INIT_INIT);
}

// A 16-byte header (directory sector index, its length, extra volume
// sectors, first sector of the area) followed by the directory area.
void WalkArea(const uint8_t *header, size_t size) {
    if (size < 16 + CDVD_SECTOR_SIZE)
        return;
    const uint8_t *data = header;
    const uint8_t *area = header + 16;
    const uint32_t sectors = static_cast<uint32_t>((size - 16) / CDVD_SECTOR_SIZE);
    uint32_t first;
    memcpy(&first, data + 6, 4);
    first &= 0xFFFFFF;
    uint32_t dirSector = first + data[0] % sectors;
    uint32_t dirLength;
    memcpy(&dirLength, data + 1, 4);
    static NAMEDDIRFILE table[64];
    static FILEINFO info[64];
    int numFiles = 0;
    CDVD_walkdirectory(area, sectors, first, dirSector, dirLength, first + sectors + data[5], "/", table, 64,
                       &numFiles);
    uint32_t seed = 0;
    CDVD_hashdirectory(table, &numFiles, 5381, info, &seed);
}

void ReadAsDisc(const uint8_t *data, size_t size) {
    if (size < 18 * CDVD_SECTOR_SIZE)
        return;
    Host::Cdvd::InsertImageMemory(data, size);
    if (Ps2Dvd_fdd.Init()) {
        // Open the first file the directory holds, by any name that hashes to it.
        if (Cdinfo.numfiles > 0) {
            int h = Ps2Dvd_fdd.Open("/A.BIN", 1, nullptr);
            if (h >= 0) {
                static uint8_t buf[4096];
                Ps2Dvd_fdd.Seek(h, 100, 0, nullptr, 0);
                Ps2Dvd_fdd.Read(h, buf, sizeof(buf), nullptr, 0);
                Ps2Dvd_fdd.Close(h);
            }
        }
    }
    Ps2Dvd_fdd.Restore();
    Host::Cdvd::Eject();
    sceCdInit(CDVD_INIT_INIT);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Quiet();
    WalkArea(data, size);
    ReadAsDisc(data, size);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    IsoImage::Builder b;
    b.AddFile("A.BIN", std::vector<uint8_t>(5000, 0x5A).data(), 5000);
    b.AddFile("DIR/SUB/B.TXT", "b");
    b.AddFile("README", "r");
    std::vector<uint8_t> image = b.Build();
    add(image.data(), image.size());
    // The directory area alone.
    uint32_t root = b.DirectorySector("");
    size_t from = static_cast<size_t>(root) * CDVD_SECTOR_SIZE;
    std::vector<uint8_t> area(16 + (image.size() - from), 0);
    uint32_t length = IsoImage::kSectorSize;
    memcpy(&area[1], &length, 4);
    memcpy(&area[6], &root, 4);
    memcpy(area.data() + 16, image.data() + from, image.size() - from);
    add(area.data(), area.size());
}
