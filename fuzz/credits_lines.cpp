// A credits file of arbitrary bytes, read and cut into display lines as the
// credits roll does: every display line ends within its 128 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Frontend/Localization/UnicodeFile.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/LanguageWriter.hpp"

namespace {

int Quiet(int, const char *) {
    return 1;
}

void Check(const std::vector<char *> &lines) {
    for (const char *line : lines)
        if (!std::memchr(line, '\0', FeCreditsScreen::kLineSize))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(Quiet);
    UnicodeFile f;
    if (!f.LoadFromMemory(data, static_cast<int>(size), "CREDITS\\FUZZ.TXT"))
        std::abort();
    std::vector<char *> lines;
    FeCreditsScreen::ReadLines(f, lines);
    Check(lines);
    FeCreditsScreen::DestroyBuffer(lines);
    // The same bytes as one 8-bit credits line, straight to the cutter.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    FeCreditsScreen::AddStringToBuffer(lines, text.data());
    Check(lines);
    FeCreditsScreen::DestroyBuffer(lines);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::u16string texts[] = {
        u"#HEADER\nA^B^^C\n$CREDITS_THANKS",
        u"word word word word word word word word word word word word word word word "
        u"word word word word word word word word word word",
        std::u16string(300, u'x'), u"^^^\n#\n$"};
    for (const std::u16string &t : texts)
        for (bool big : {false, true}) {
            const std::vector<uint8_t> bytes = LanguageWriter::Utf16File(t, big, true);
            add(bytes.data(), bytes.size());
        }
}
