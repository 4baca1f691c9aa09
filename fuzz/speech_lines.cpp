// The disc build's speech inputs of arbitrary bytes: as a WAVE file said by
// the voice, read to mono samples whose count fits the bytes and brought to
// the speech file's rate; as a lines file, read to keys and texts that come
// from its lines.
#include "fuzz/support/FuzzCheck.hpp"
#include "tools/lib/SpeechVoice.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define Expect(ok) TwFuzzCheckAt((ok), "speech_lines", __LINE__)

std::vector<uint8_t> SeedWave() {
    std::vector<uint8_t> b = {'R', 'I', 'F',  'F',  0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V',
                              'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,   1,   0,
                              1,   0,   0x22, 0x56, 0,    0,    0x44, 0xAC, 0,   0,   2,
                              0,   16,  0,    'd',  'a',  't',  'a',  8,    0,   0,   0};
    for (int16_t v : {100, -200, 3000, -4000})
        for (int k = 0; k < 2; ++k)
            b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * k)));
    return b;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<uint8_t> wave = SeedWave();
    add(wave.data(), wave.size());
    const char lines[] = "# lines\nIn_CrA Big hit!\nIn_Start@32 Green light.\n";
    add(reinterpret_cast<const uint8_t *>(lines), sizeof lines - 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that the sanitizers see any over-read.
    std::vector<uint8_t> copy(data, data + size);
    std::vector<int16_t> mono;
    int rate = 0;
    std::string error;
    if (SpeechVoice::ReadWave(copy.data(), copy.size(), mono, rate, error)) {
        Expect(2 * mono.size() <= size && rate >= 1000 && rate <= 192000);
        const std::vector<int16_t> at = SpeechVoice::Resampled(mono, rate, SpeechVoice::kRate);
        Expect(mono.empty() == at.empty());
    } else {
        Expect(!error.empty() && mono.empty());
    }
    std::vector<std::string> text;
    std::string line;
    for (uint8_t c : copy) {
        if (c == '\n') {
            text.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    text.push_back(line);
    SpeechVoice::Lines lines;
    error.clear();
    if (SpeechVoice::ReadLines(text, lines, error)) {
        for (const auto &[key, texts] : lines)
            for (const std::string &t : texts)
                Expect(!key.empty() && !t.empty() && t.size() <= size);
    } else {
        Expect(!error.empty());
    }
    return 0;
}
