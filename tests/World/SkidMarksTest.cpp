// Skid and scrape marks: how points become cross-sections and strips, the
// store of 128 strips, the clans (cells) they are filed in and the fade
// with distance.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Misc/Timer.hpp"
#include "World/Clans.hpp"
#include "World/SkidMaker.hpp"

namespace {

class SkidMarks : public ::testing::Test {
protected:
    void SetUp() override {
        InitClans();
        SkidSet::InitSkids(SkidSet::kMaxSets);
        WorldTime = 0;
    }
    void TearDown() override {
        makers.clear();
        CloseClans();
        SkidSet::CloseSkids();
    }
    void Lay(SkidMaker &m, float x, float y, eDecalEffectType type = DECAL_TYPE_SKID,
             eSkidTextureSegment texture = SKID_TEXTURE_CONCRETE) {
        bVector3 c(x, y, 0.0f), w(0.0f, 0.15f, 0.0f);
        m.MakeSkid(nullptr, &c, &w, type, texture, 1.0f);
    }
    std::vector<std::unique_ptr<SkidMaker>> makers;
};

TEST_F(SkidMarks, StraightPointsMergeUpToTheLongestSegment) {
    // Skid points 0.25 apart on a straight line: the first two make two
    // sections, later ones merge into the second until it would pass 3 m.
    SkidMaker m;
    for (int i = 0; i <= 14; ++i)
        Lay(m, 0.25f * static_cast<float>(i), 0.0f);
    SkidSet *s = m.Current();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->NumSegments(), 3);
    EXPECT_EQ(s->Segment(1).Position[0], SkidSet::MaxLength[DECAL_TYPE_SKID]);
    EXPECT_EQ(s->Segment(2).Position[0], 3.5f) << "3.25 began the third, 3.5 merged into it";
    m.MakeNoSkid();
    EXPECT_EQ(m.Current(), nullptr);
    EXPECT_EQ(s->Maker(), nullptr);
    // Scrapes: no section spans more than 1 m (their height is jittered).
    SkidMaker scrape;
    for (int i = 0; i <= 14; ++i)
        Lay(scrape, 0.25f * static_cast<float>(i), 10.0f, DECAL_TYPE_SCRAPE);
    s = scrape.Current();
    ASSERT_NE(s, nullptr);
    for (int i = 2; i < s->NumSegments(); ++i)
        EXPECT_LE(s->Segment(i).Position[0] - s->Segment(i - 1).Position[0], 1.0f + 1e-4f) << i;
    EXPECT_GE(s->NumSegments(), 2);
    for (int i = 0; i < s->NumSegments(); ++i)
        EXPECT_LE(std::fabs(s->Segment(i).Position[2]), 0.04f) << "jittered by centimetres";
}

TEST_F(SkidMarks, CurvesTurnsFullStripsAndTheStore) {
    // A gentle curve: points 0.1 apart turning 5 degrees each.
    SkidMaker skid, scrape;
    float a = 0.0f, x = 0.0f, y = 0.0f, sx = 0.0f, sy = 50.0f;
    for (int i = 0; i < 4; ++i) {
        Lay(skid, x, y);
        Lay(scrape, sx, sy, DECAL_TYPE_SCRAPE);
        a += 5.0f * 3.14159265f / 180.0f;
        x += 0.1f * std::cos(a), y += 0.1f * std::sin(a);
        sx += 0.1f * std::cos(a), sy += 0.1f * std::sin(a);
    }
    EXPECT_EQ(skid.Current()->NumSegments(), 3) << "skids merge while below 0.25 m";
    EXPECT_EQ(scrape.Current()->NumSegments(), 4) << "scrapes take each point";

    // A 40-degree turn ends the strip; the next point starts another.
    SkidMaker m;
    Lay(m, 0, 20);
    Lay(m, 1, 20);
    Lay(m, 2, 20);
    SkidSet *first = m.Current();
    Lay(m, 2.0f + std::cos(0.7f), 20.0f + std::sin(0.7f));
    EXPECT_EQ(m.Current(), nullptr);
    EXPECT_EQ(first->Maker(), nullptr);
    Lay(m, 3.5f, 21.5f);
    ASSERT_NE(m.Current(), nullptr);
    EXPECT_NE(m.Current(), first);
    EXPECT_EQ(m.Current()->Segment(0).Position[0], 3.5f);

    // A ninth cross-section: a new strip begins with the eighth one's points.
    SkidMaker zig;
    for (int i = 0; i < 8; ++i)
        Lay(zig, 1.0f * i, 30.0f + (i % 2) * 0.3f);
    SkidSet *full = zig.Current();
    ASSERT_EQ(full->NumSegments(), 8);
    Lay(zig, 8.0f, 30.0f);
    SkidSet *next = zig.Current();
    ASSERT_NE(next, full);
    EXPECT_EQ(next->NumSegments(), 2);
    EXPECT_EQ(next->Segment(0).Position[0], full->Segment(7).Position[0]);
    EXPECT_EQ(next->Segment(0).Position[1], full->Segment(7).Position[1]);

    // A width past 2 m is held at the widest, never wrapped to the other side.
    SkidMaker wide;
    bVector3 c(0, 40, 0), w(0, 3.0f, -3.0f);
    wide.MakeSkid(nullptr, &c, &w, DECAL_TYPE_SKID, SKID_TEXTURE_GRASS, 1.0f);
    EXPECT_EQ(wide.Current()->Segment(0).DeltaPosition[1], 127);
    EXPECT_EQ(wide.Current()->Segment(0).DeltaPosition[2], -128);
}

TEST_F(SkidMarks, TheHundredAndTwentyNinthStripTakesTheLeastRecentlyDrawn) {
    std::vector<SkidSet *> sets;
    for (int i = 0; i < SkidSet::kMaxSets; ++i) {
        makers.push_back(std::make_unique<SkidMaker>());
        Lay(*makers.back(), 1.0f * i, 5.0f);
        sets.push_back(makers.back()->Current());
        makers.back()->MakeNoSkid();
    }
    EXPECT_EQ(SkidSet::NumSkidSets(), SkidSet::kMaxSets);
    // Drawing the oldest makes the second oldest the least recently drawn.
    sets[0]->MarkRendered();
    makers.push_back(std::make_unique<SkidMaker>());
    Lay(*makers.back(), 500.0f, 5.0f);
    ASSERT_NE(makers.back()->Current(), nullptr);
    EXPECT_EQ(SkidSet::NumSkidSets(), SkidSet::kMaxSets);
    bool oldestLeft = false, secondLeft = false;
    for (SkidSet *s = SkidSet::FirstSkidSet(); s; s = s->mNext) {
        oldestLeft = oldestLeft || (s->Segment(0).Position[0] == 0.0f);
        secondLeft = secondLeft || (s->Segment(0).Position[0] == 1.0f);
    }
    EXPECT_TRUE(oldestLeft) << "drawn lately: kept";
    EXPECT_FALSE(secondLeft) << "least recently drawn: recycled";
    SkidSet::DeleteAllSkids();
    EXPECT_EQ(SkidSet::NumSkidSets(), 0);
}

TEST_F(SkidMarks, ClansAreCellsOfTheGround) {
    bVector3 a(10, 10, 0), b(63.9f, 0.5f, 0), c(64, 0, 0), d(-0.5f, 0, 0);
    Clan *ca = Clan::GetClan(&a);
    EXPECT_EQ(Clan::GetClan(&b), ca);
    Clan *cc = Clan::GetClan(&c), *cd = Clan::GetClan(&d);
    EXPECT_NE(cc, ca);
    EXPECT_NE(cd, ca);
    EXPECT_NE(cd, cc);
    EXPECT_EQ(Clan::First(), cd) << "most recently used first";
    // Far out the cells stay distinct (no overflow at 32,768).
    EXPECT_NE(Clan::CellKey(32768.0f, 0.0f), Clan::CellKey(-32768.0f, 0.0f));
    EXPECT_NE(Clan::CellKey(40000.0f, 0.0f), Clan::CellKey(40000.0f - 65536.0f * 64.0f / 1024.0f, 0.0f));
    EXPECT_NE(Clan::CellKey(0.0f, 32768.0f), Clan::CellKey(0.0f, -32768.0f));
    EXPECT_EQ(Clan::CellKey(-0.5f, 0.0f), Clan::CellKey(-63.9f, 10.0f));

    // A strip in the first cell; 40 cells later the least recently used
    // cell goes, with its strip.
    SkidMaker m;
    Lay(m, 10, 10);
    Lay(m, 11, 10);
    SkidSet *strip = m.Current();
    EXPECT_EQ(strip->GetClan(), ca);
    EXPECT_GE(ca->BBoxMax.x, 11.0f) << "the clan's box holds its strips";
    m.MakeNoSkid();
    EXPECT_EQ(SkidSet::NumSkidSets(), 1);
    for (int i = 0; i < Clan::kMaxClans - 1; ++i) {
        bVector3 p(1000.0f + 64.0f * i, 1000.0f, 0.0f);
        Clan::GetClan(&p);
    }
    EXPECT_EQ(Clan::NumClans(), Clan::kMaxClans);
    EXPECT_EQ(SkidSet::NumSkidSets(), 1) << "40 cells: all kept";
    bVector3 far(-5000, -5000, 0);
    Clan::GetClan(&far);
    EXPECT_EQ(Clan::NumClans(), Clan::kMaxClans);
    EXPECT_EQ(SkidSet::NumSkidSets(), 0) << "the 41st cell took the oldest with its strip";
}

TEST_F(SkidMarks, StripsFadeWithTheirSizeOnScreen) {
    EXPECT_EQ(Clan::FadeForPixels(3), -1) << "below 4 pixels a metre: not drawn";
    EXPECT_EQ(Clan::FadeForPixels(4), 255) << "drawn, but invisible";
    EXPECT_EQ(Clan::FadeForPixels(7), 128);
    EXPECT_EQ(Clan::FadeForPixels(10), static_cast<int>(256.0f - 256.0f * 6.0f / 6.0f));
    EXPECT_EQ(Clan::FadeForPixels(11), 0) << "full intensity";
}

} // namespace
