// A language file of arbitrary bytes through the chunk loaders: its text
// tables and character histogram are taken or refused, every text a
// lookup finds is unpacked and formatted with the language's formats (which
// come from the same tables), and the file's unloading leaves no table.
// Nothing may read outside the file or its output buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"

namespace {

using Qiv::Localizer::LocalizerManager;

int Quiet(int, const char *) {
    return 1; // damaged input is expected: no message flood
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

const char *const kLabels[] = {"ID_COMMON_NUMBER",      "ID_COMMON_CURRENCY", "ID_COMMON_DATE_FORMAT_EUROPE",
                               "ID_COMMON_TIME_FORMAT", "DEBUG_UNLOCALIZED",  "TEXT"};

void Exercise(const uint8_t *data, size_t size) {
    LocalizerManager &m = Localize::GetLocalizer();
    std::vector<unsigned int> hashes;
    for (const char *label : kLabels)
        hashes.push_back(LocalizerManager::StringHash(label));
    // Words of the input: hashes a record may carry.
    for (size_t i = 0; i + 4 <= size && hashes.size() < 64; i += 4) {
        unsigned int h;
        std::memcpy(&h, data + i, 4);
        hashes.push_back(h);
    }
    unsigned short wide[64];
    char packed[64];
    for (unsigned int h : hashes) {
        const char *text = Localize::GetLocalizedString(h);
        Localize::PackedStringToWideString(wide, 64, text);
        Localize::WideStringToPackedString(packed, 64, wide);
        short out[16];
        Localize::GetLocalizedWideString(out, 16, h);
        char copy[10];
        Localize::GetLocalizedString(copy, sizeof(copy), h);
        Check(copy[sizeof(copy) - 1] == 0);
        const Localize::FormatArgument args[] = {1234, 2.5, "x", h};
        Localize::FormatStringExplicit(packed, sizeof(packed), h, args, 4);
        Check(std::strlen(packed) < sizeof(packed));
    }
    char out[24];
    m.FormatNumber(out, sizeof(out), -1234567.5f, false, 7);
    m.FormatCurrency(out, sizeof(out), 99999.99f, false);
    Localize::FormatDate(out, sizeof(out), 31, 12, 2099, false);
    for (int mode : {0, 1, 2 | 8, 4 | 16, 32})
        Localize::FormatTime(out, sizeof(out), 12, 34, 56, 78, false, mode);
    Check(std::strlen(out) < sizeof(out));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(Quiet);
    InitResourceLoaderTable();
    // Language files are read into 128-byte aligned blocks.
    const int n = static_cast<int>(size);
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(128));
    if (size)
        std::memcpy(block, data, size);
    bChunk *chunks = static_cast<bChunk *>(block);
    LoadChunks(chunks, n, "LANGUAGES\\FUZZ_GLOBAL.BIN");
    Localize::GetLocalizer().SetupLanguageFormats();
    Exercise(data, size);
    UnloadChunks(chunks, n, "LANGUAGES\\FUZZ_GLOBAL.BIN");
    Check(Localize::GetLocalizer().GetCategoryCount() == 0);
    Check(Localize::GetLocalizer().GetHistogram() == nullptr);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::u16string pages;
    for (char16_t c = 0x4E00; c < 0x4E00 + 200; ++c)
        pages += c;
    std::vector<LanguageWriter::Label> global, frontend;
    std::string error;
    if (!LanguageWriter::ReadSource("ID_COMMON_NUMBER = XXX XXX,XX\n"
                                    "ID_COMMON_CURRENCY = XXX,XXX.XX руб.\n"
                                    "ID_COMMON_DATE_FORMAT_EUROPE = dd.MM.yyyy\n"
                                    "ID_COMMON_TIME_FORMAT = hh:mm:ss.ff\n"
                                    "DEBUG_UNLOCALIZED = [нет перевода]\n"
                                    "TEXT = Круг {0:d} из {1:f} {2:s} {3:h}\n",
                                    global, error))
        return;
    frontend.push_back(LanguageWriter::MakeLabel(0x12345678u, pages));
    frontend.push_back(LanguageWriter::MakeLabel("MENU", LanguageWriter::FromUtf8("Café")));
    LanguageWriter::Histogram histogram;
    if (!LanguageWriter::MakeHistogram({global, frontend}, histogram, error))
        return;
    // The global file alone, the front-end table alone, and both tables under one histogram.
    ChunkWriter one, two, both;
    LanguageWriter::AddHistogramChunk(one, histogram);
    LanguageWriter::AddLanguageChunk(one, "GLOBAL", global, histogram, error);
    LanguageWriter::AddLanguageChunk(two, "FRONTEND", frontend, histogram, error);
    LanguageWriter::AddHistogramChunk(both, histogram);
    LanguageWriter::AddLanguageChunk(both, "GLOBAL", global, histogram, error);
    LanguageWriter::AddLanguageChunk(both, "FRONTEND", frontend, histogram, error);
    for (const ChunkWriter *w : {&one, &two, &both})
        add(w->Bytes().data(), w->Bytes().size());
}
