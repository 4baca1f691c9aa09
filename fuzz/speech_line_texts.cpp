// The sound log's speech line texts of arbitrary bytes: a list that is read
// holds ascending offsets and texts of printable bytes, each within the
// input; one that is refused keeps nothing and names its problem.
#include "QivXSound/Stream/SpeechModule.hpp"
#include "fuzz/support/FuzzCheck.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#define Expect(ok) TwFuzzCheckAt((ok), "speech_line_texts", __LINE__)

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const char seed[] = "0 Three, two, one!\n59392 Ready, set, go!\n120832 Hold it... now!\n";
    add(reinterpret_cast<const uint8_t *>(seed), sizeof seed - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that the sanitizers see any over-read.
    std::vector<char> copy(data, data + size);
    Speech::LineTexts texts;
    char problem[96] = {};
    if (Speech::ReadLineTexts(copy.data(), static_cast<int>(copy.size()), texts, problem, sizeof problem)) {
        Expect(static_cast<int>(texts.size()) <= Speech::kLineTextsMax);
        for (size_t i = 0; i < texts.size(); ++i) {
            Expect(i == 0 || texts[i].first > texts[i - 1].first);
            Expect(!texts[i].second.empty() &&
                   static_cast<int>(texts[i].second.size()) <= Speech::kLineTextMax);
            Expect(std::strlen(texts[i].second.c_str()) == texts[i].second.size());
            Expect(Speech::LineTextAt(texts, texts[i].first) == texts[i].second.c_str());
        }
    } else {
        Expect(texts.empty() && problem[0] != '\0');
    }
    return 0;
}
