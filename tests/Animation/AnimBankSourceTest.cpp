// Bank sources compiled by the cross compiler: a bank built from C links to
// the same contents as the same objects written by the object writer (the
// compiler's extra sections left alone), and the bank compiler refuses
// sources that hold code or relocations other than R_MIPS_32.
#include "tests/Animation/AnimTestSupport.hpp"

#include "tests/Support/ProgramOutput.hpp"
#include "tools/lib/AnimBankSource.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace AnimTest;

namespace {

bool HaveCompiler() {
    return std::system(
               (std::string("command -v ") + AnimBankSource::kCompiler + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Fixtures() {
    const char *source = std::getenv("TW_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/Animation/fixtures/";
}

std::string WorkDir() {
    return TestSupport::BuildDir() + "/test-animation-" + std::to_string(getpid());
}

uint32_t Get32(const std::vector<uint8_t> &v, size_t at) {
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

// The .data of a linked image with every relocated word made an offset
// into .data again; the relocations are read from the image as it was.
std::vector<uint8_t> LinkedData(const std::vector<uint8_t> &object) {
    const uint32_t shoff = Get32(object, 32);
    const uint16_t shnum = static_cast<uint16_t>(Get32(object, 48)),
                   shstrndx = static_cast<uint16_t>(Get32(object, 50));
    auto field = [&](int i, int word) {
        return Get32(object, shoff + 40u * static_cast<unsigned>(i) + 4u * word);
    };
    int data = -1, rel = -1;
    for (int i = 0; i < shnum; ++i) {
        const char *name = reinterpret_cast<const char *>(object.data() + field(shstrndx, 4) + field(i, 0));
        if (!std::strcmp(name, ".data"))
            data = i;
        if (!std::strcmp(name, ".rel.data"))
            rel = i;
    }
    EXPECT_GE(data, 0);
    EXPECT_GE(rel, 0);
    if (data < 0 || rel < 0)
        return {};
    Linked image(object);
    EXPECT_TRUE(image.loader->IsResolved()) << image.loader->GetError();
    const uint8_t *at = image.image.Data() + field(data, 4);
    std::vector<uint8_t> out(at, at + field(data, 5));
    const uint32_t base = bArenaOffset(at);
    for (uint32_t r = 0; r < field(rel, 5); r += 8) {
        const uint32_t place = Get32(object, field(rel, 4) + r);
        const uint32_t word = Get32(out, place) - base;
        std::memcpy(out.data() + place, &word, 4);
    }
    return out;
}

TEST(AnimBankSourceTest, ACompiledBankLinksToTheContentsTheObjectWriterGives) {
    if (!HaveCompiler())
        GTEST_SKIP() << AnimBankSource::kCompiler << " is not installed (setup.sh installs it)";
    Start();
    std::vector<uint8_t> compiled;
    std::string error;
    const bool built = AnimBankSource::Build(Fixtures() + "twin.c", WorkDir(), compiled, error);
    std::filesystem::remove_all(WorkDir());
    ASSERT_TRUE(built) << error;

    std::ifstream in(Fixtures() + "twin.chan");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<AnimChannel::Channel> channels;
    ASSERT_TRUE(AnimChannel::ReadDescription(lines, channels, error)) << error;
    ElfObject::Writer w;
    std::vector<uint32_t> records;
    for (const AnimChannel::Channel &c : channels) {
        // Each channel is one object of the source, on a 16-byte boundary.
        w.Align(16);
        records.push_back(AnimChannel::Write(w, c));
        w.Define(c.name, records.back());
    }
    const uint32_t attributes = WriteFpsAttributes(w, 30);
    const uint32_t walk = WriteCompound(w, 0x2222, records, 4, attributes);
    WriteBank(w, "twin", {{"walk", walk}});
    const std::vector<uint8_t> written = w.Build();

    const std::vector<uint8_t> a = LinkedData(compiled), b = LinkedData(written);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    const size_t differ = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    EXPECT_EQ(differ, a.size()) << "the first byte that differs";
    // Both hold the one bank, found by its type and name.
    Linked image(compiled);
    const QivGL4Anim::AnimBank *bank = static_cast<const QivGL4Anim::AnimBank *>(image.Find("AnimationBank"));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->GetAnimIndex("walk"), 0);
}

TEST(AnimBankSourceTest, SourcesWithCodeOrOtherRelocationsAreRefusedNamingTheSymbol) {
    if (!HaveCompiler())
        GTEST_SKIP() << AnimBankSource::kCompiler << " is not installed (setup.sh installs it)";
    std::filesystem::create_directories(WorkDir());
    struct Case {
        const char *source;
        const char *message;
    };
    const Case cases[] = {
        {"int answer(void) { return 42; }\n", "it holds code (section .text"},
        {"extern int table[];\nint *gp_relative = &table[1];\nint *far = table;\n", ""},
    };
    for (const Case &c : cases) {
        const std::string file = WorkDir() + "/case.c";
        std::ofstream(file) << c.source;
        std::vector<uint8_t> image;
        std::string error;
        const bool ok = AnimBankSource::Build(file, WorkDir(), image, error);
        if (!c.message[0]) {
            // Pointers to other images' objects are plain R_MIPS_32 words.
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("case.c"), std::string::npos) << error;
    }
    // A relocation the loader would apply but a bank may not carry.
    ElfObject::Writer w;
    w.Put32(0);
    w.Relocate(0, ElfObject::R_MIPS_HI16, w.Define("label", 0));
    std::string error;
    EXPECT_FALSE(AnimBankSource::CheckObject(w.Build(), "hand.o", error));
    EXPECT_EQ(error, "\"hand.o\": relocation of type 5 against \"label\": a bank carries only R_MIPS_32");
    std::filesystem::remove_all(WorkDir());
}

} // namespace
