// A UTF-16 text file of arbitrary bytes: loaded, walked line by line,
// wrapped at several widths and walked again. Every line must end inside
// the loaded text.
#include <cstdint>
#include <cstdlib>

#include "Frontend/Localization/UnicodeFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/LanguageWriter.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

int Walk(UnicodeFile &f) {
    int lines = 0;
    for (const unsigned short *line = f.First(); line && lines < 100000; line = f.Next()) {
        const unsigned short *p = line;
        while (*p)
            ++p;
        ++lines;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(Quiet);
    UnicodeFile f;
    if (!f.LoadFromMemory(data, static_cast<int>(size), "FUZZ.TXT"))
        std::abort();
    const int before = Walk(f);
    const int width = size > 0 ? data[0] % 50 : 5;
    f.LineWrap(width);
    // Wrapping only cuts lines: never fewer than before.
    if (Walk(f) < before)
        std::abort();
    f.LineWrap(1);
    Walk(f);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::u16string texts[] = {u"Credits\r\n\r\nПрограмма игры  и   звук\nend", u"aaa bb cc dd",
                                    u"\n\n  \r", u"one-very-long-word and then some short ones"};
    for (const std::u16string &t : texts)
        for (bool big : {false, true}) {
            const std::vector<uint8_t> bytes = LanguageWriter::Utf16File(t, big, true);
            add(bytes.data(), bytes.size());
        }
}
