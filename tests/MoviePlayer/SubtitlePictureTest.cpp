// The sample intro's subtitles drawn by the subtitle screen: the disc's
// English timing file and texts, the screen's package as the disc has it,
// one front-end tick a field; each line is drawn from the first field at
// its time until the next one, and two runs draw the same pictures.

#include "MovieTestSupport.hpp"

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "GameFile/GameFileTestSupport.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/MenuScreens/Ingame/FESubtitler.hpp"
#include "MoviePlayer/SubTitler.hpp"
#include "tools/lib/LanguageWriter.hpp"
#include "tools/lib/SubtitleWriter.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Controls;

constexpr int kWidth = 256, kHeight = 192;
constexpr float kField = 1.0f / 50.0f;
constexpr int kFields = 150; // the intro's 3 s

std::vector<std::string> SourceLines(const std::string &relative) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/" + relative);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_FALSE(lines.empty()) << relative;
    return lines;
}

// The English texts the timing file names ("LABEL = text", ASCII here).
std::vector<LanguageWriter::Label> IntroTexts() {
    std::vector<LanguageWriter::Label> labels;
    for (const std::string &line : SourceLines("data/languages/ENGLISH_GLOBAL.txt")) {
        if (line.rfind("SUB_RACEINTRO_", 0) != 0)
            continue;
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        const std::string text = line.substr(eq + 3);
        labels.push_back(
            LanguageWriter::MakeLabel(line.substr(0, eq), std::u16string(text.begin(), text.end())));
    }
    return labels;
}

// What one field of the screen shows.
struct Field {
    unsigned Label = 0;         // the string's text key while it is visible, else 0
    int Ink = 0;                // pixels of the subtitle's yellow
    uint32_t Sum = 2166136261u; // the whole picture's
    bool operator==(const Field &o) const { return Label == o.Label && Ink == o.Ink && Sum == o.Sum; }
};

class SubtitlePicture : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        GameFileTest::StartSystem();
        ResetRealTime();
        Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
        std::string error;
        ASSERT_TRUE(SubtitleWriter::ParseDescription(SourceLines("data/subtitles/IntroSample_ENGLISH.txt"),
                                                     mEntries, error))
            << error;
        ASSERT_GE(mEntries.size(), 2u);
        mDisc.Archive.AddFile("SUBTITLES\\IntroSample_ENGLISH.sub", SubtitleWriter::Write(mEntries));
        ASSERT_EQ(mDisc.Mount(), 1);
        ASSERT_TRUE(mRig.AddSample("FESubtitler.fng"));
        mTexts = std::make_unique<Texts>(IntroTexts());
    }
    void TearDown() override { Localize::SetCurrentLanguage(mLanguage); }

    // The intro's fields from the screen's push.
    std::vector<Field> Run() {
        ResetRealTime();
        FESubtitler::SetMovieName("IntroSample");
        FEPackage *p = mRig.Push("FESubtitler.fng");
        EXPECT_NE(p, nullptr);
        auto *screen = static_cast<FESubtitler *>(mRig.Screen("FESubtitler.fng"));
        EXPECT_NE(screen, nullptr);
        auto *s = screen ? dynamic_cast<GenericSubTitler *>(screen->GetSubtitler()) : nullptr;
        EXPECT_NE(s, nullptr);
        std::vector<Field> fields;
        for (int i = 0; s && i < kFields; ++i) {
            MovieTest::Step(kField);
            screen->NotificationMessage(SubTitler::kTickMessage, nullptr, 0, 0);
            mRig.mEngine.Update(20, 0);
            ModelPicture::Picture picture;
            std::string error;
            EXPECT_TRUE(FrontEndPicture::Draw(mRig.mEngine, kWidth, kHeight, &picture, &error)) << error;
            Field f;
            if (s->m_pString && !(s->m_pString->Flags & 1u))
                f.Label = s->m_pString->LabelHash;
            for (int y = 0; y < picture.Height; ++y)
                for (int x = 0; x < picture.Width; ++x) {
                    const uint32_t c = picture.At(x, y);
                    f.Sum = (f.Sum ^ c) * 16777619u;
                    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                    f.Ink += r > 200 && g > 190 && b < 170 && b > 60;
                }
            fields.push_back(f);
        }
        if (p)
            mRig.Pop(p);
        return fields;
    }

    std::vector<SubtitleWriter::Entry> mEntries;
    GameFileTest::Disc mDisc;
    Rig mRig;
    std::unique_ptr<Texts> mTexts;
    Localize::eLanguages mLanguage = Localize::GetCurrentLanguage();
};

TEST_F(SubtitlePicture, EachLineIsDrawnFromTheFieldOfItsTimeAndTwoRunsDrawAlike) {
    const std::vector<Field> fields = Run();
    ASSERT_EQ(fields.size(), static_cast<size_t>(kFields));
    // The field whose clock first reaches each entry's tenths: field i (from
    // 0) has run (i + 1) fields; one field late at most for the float clock.
    size_t next = 0;
    for (size_t e = 0; e < mEntries.size(); ++e) {
        SCOPED_TRACE(e);
        const bool clears = mEntries[e].Key == SubTitler::kNullKey;
        const unsigned shown = clears ? 0u : mEntries[e].Key;
        const int on = static_cast<int>(mEntries[e].Tenths / 10.0f / kField + 0.5f) - 1;
        ASSERT_LT(on + 1, kFields) << "the entry lies within the intro";
        int first = -1;
        for (size_t i = next; i < fields.size() && first < 0; ++i)
            if (fields[i].Label == shown)
                first = static_cast<int>(i);
        ASSERT_GE(first, 0) << "entry " << e << " never came";
        EXPECT_GE(first, on) << "before its time";
        EXPECT_LE(first, on + 1) << "later than the field of its time";
        if (clears) {
            EXPECT_EQ(fields[static_cast<size_t>(first)].Ink, 0) << "the line is gone";
        } else {
            EXPECT_GT(fields[static_cast<size_t>(first)].Ink, 20) << "the line is drawn";
        }
        for (size_t i = next; i < static_cast<size_t>(first); ++i)
            EXPECT_EQ(fields[i].Label, next ? fields[next - 1].Label : 0u)
                << "field " << i << " changed early";
        next = static_cast<size_t>(first) + 1;
    }
    EXPECT_EQ(Run(), fields) << "a second run draws other pictures";
}

} // namespace
