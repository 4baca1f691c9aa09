/*
 * Exercises the spline chunk loader and the evaluation of the splines it lists. Test data starts
 * as SplineDesc values, WriteSplines turns them into file bytes, and the fixture copies those
 * bytes into aligned memory and hands them to LoaderQuickSpline. Accepted splines then appear in
 * the global LoadedSplineList, where the tests look them up by hash and evaluate them. Because
 * that list is shared by the tests, a loaded file has to be unloaded before its memory is freed
 * and before the next test counts entries.
 */
#include "Math/QuickSpline.hpp"
#include "Misc/ResourceLoader.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "Support/SplineChunks.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Owns the loaded buffers for a test. A test may load several files at once, and whatever is still
// in mFiles at the end is taken down here.
class QuickSplineTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (void *p : mFiles) {
            // Unloading comes first because the unloader is given the chunk itself, which must
            // still be valid memory.
            UnloaderQuickSpline(static_cast<bChunk *>(p));
            bFree(p);
        }
    }

    // Copies the bytes so the loader works on its own aligned block, then records the block for
    // TearDown. The expected 1 says only that the chunk type was handled: damaged splines also
    // give 1 and are simply left out of the list.
    bChunk *Load(const std::vector<uint8_t> &bytes) {
        void *p = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(p, bytes.data(), bytes.size());
        mFiles.push_back(p);
        EXPECT_EQ(LoaderQuickSpline(static_cast<bChunk *>(p)), 1);
        return static_cast<bChunk *>(p);
    }

    // Walks the list from its head and returns the first match, so with two splines of the same
    // hash only the earlier one is found. Gives nullptr when there is none.
    static QuickSpline *Find(uint32_t hash) {
        for (bPNode *n = LoadedSplineList.GetHead(); n != LoadedSplineList.EndOfList(); n = n->GetNext()) {
            auto *s = static_cast<QuickSpline *>(n->GetObject());
            if (s->nHash == hash)
                return s;
        }
        return nullptr;
    }

    // The writer leaves the end points to the game: refresh them as a tool would.
    static QuickSpline *Loaded(uint32_t hash) {
        QuickSpline *s = Find(hash);
        // A missing spline is passed on as nullptr, so the calling test can stop on its own
        // ASSERT_NE.
        if (s)
            s->FixupEndpoints();
        return s;
    }

    // Blocks still to be unloaded and freed by TearDown. A test that frees one itself must also
    // remove it from here, or it would be released twice.
    std::vector<void *> mFiles;
};

// Points one unit apart on the x axis, so that x equals the parameter: Straight(4) gives x = 0, 1,
// 2, 3.
std::vector<bVector4> Straight(int n) {
    std::vector<bVector4> p;
    for (int i = 0; i < n; ++i)
        p.push_back(bVector4(static_cast<float>(i), 0.0f, 0.0f, 0.0f));
    return p;
}

SplineDesc Line(std::vector<bVector4> points) {
    SplineDesc d;
    d.end = QUICKSPLINE_LINE;
    // One parameter unit per segment: four points make three segments and a maximum of 3. The size
    // has to be read before the vector is moved away, and there must be at least one point because
    // the subtraction is unsigned.
    d.maxParam = static_cast<float>(points.size() - 1);
    d.points = std::move(points);
    return d;
}

TEST_F(QuickSplineTest, OtherChunksAreNotHandled) {
    bChunk c{0x80034000u, 0};
    EXPECT_EQ(LoaderQuickSpline(&c), 0);
    EXPECT_EQ(UnloaderQuickSpline(&c), 0);
}

TEST_F(QuickSplineTest, LoadedSplineIsListedAndPassesThroughItsPoints) {
    SplineDesc d =
        Line({bVector4(0, 0, 0, 0), bVector4(1, 0, 0, 0), bVector4(2, 1, 0, 0), bVector4(3, 1, 0, 0)});
    Load(WriteSplines({d}));
    // Find is enough here, without refreshing the end points, as the parameters tested lie from 1
    // to 2, in the middle segment between the stored points.
    QuickSpline *s = Find(0x1234);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
    bVector4 out;
    s->GetPoint(&out, 1.0f, 0);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    s->GetPoint(&out, 2.0f, 0);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    // Catmull-Rom midpoint of segment 1: 0.5 (P1 + P2) + 0.125 ((P1 - P0) - (P3 - P2)) in y.
    s->GetPoint(&out, 1.5f, 0);
    // In y the points are 0, 0, 1, 1, so the formula gives 0.5 * (0 + 1) + 0.125 * (0 - 0) = 0.5.
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.y, 0.5f);
}

TEST_F(QuickSplineTest, LineAtMaxParamGivesTheEndAndLoopGivesTheStart) {
    Load(WriteSplines({Line({bVector4(0, 0, 0, 0), bVector4(1, 2, 0, 0), bVector4(2, 0, 0, 0)})}));
    bVector4 out;
    QuickSpline *line = Loaded(0x1234);
    ASSERT_NE(line, nullptr);
    // Three points give MaxParam 2. Parameters beyond either end are held there: 100 reads the
    // last point and -3 the first.
    line->GetPoint(&out, line->MaxParam, 0);
    EXPECT_NEAR(out.x, 2.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    line->GetPoint(&out, 100.0f, 0);
    EXPECT_NEAR(out.x, 2.0f, 1e-5f);
    line->GetPoint(&out, -3.0f, 0);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);

    SplineDesc loop;
    // The line is still loaded, under the hash 0x1234 that a description has unless it is set, so
    // the loop needs another one to be found.
    loop.hash = 0x77;
    loop.end = QUICKSPLINE_LOOP;
    loop.points = {bVector4(0, 0, 0, 0), bVector4(4, 0, 0, 0), bVector4(4, 4, 0, 0), bVector4(0, 4, 0, 0)};
    // A loop has one more segment than a line, from the last point back to the first, so its range
    // equals the number of points. Parameter 6 becomes 6 - 4 = 2, the third point, and -1 becomes
    // 3, the fourth.
    loop.maxParam = 4.0f;
    Load(WriteSplines({loop}));
    QuickSpline *s = Loaded(0x77);
    ASSERT_NE(s, nullptr);
    s->GetPoint(&out, 4.0f, 0);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    s->GetPoint(&out, 6.0f, 0);
    EXPECT_FLOAT_EQ(out.x, 4.0f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    // A negative parameter wraps the same way.
    s->GetPoint(&out, -1.0f, 0);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
}

TEST_F(QuickSplineTest, ExtrapolatedSplineContinuesBeyondItsEnds) {
    SplineDesc d;
    d.end = QUICKSPLINE_EXTRAPOLATED;
    d.points = Straight(4);
    d.maxParam = 3.0f;
    Load(WriteSplines({d}));
    QuickSpline *s = Loaded(0x1234);
    ASSERT_NE(s, nullptr);
    bVector4 out;
    // A held end would give 0 here and a wrapped one would land back among the points.
    // Extrapolation carries on with the end's slope, so x still equals the parameter.
    s->GetPoint(&out, -2.0f, 0);
    EXPECT_FLOAT_EQ(out.x, -2.0f);
    s->GetPoint(&out, -1.5f, 0);
    EXPECT_FLOAT_EQ(out.x, -1.5f);
    s->GetPoint(&out, 6.25f, 0);
    EXPECT_FLOAT_EQ(out.x, 6.25f);
    // Unit spacing: the first derivative is one step per unit, the second 0.
    s->GetPoint(&out, 1.5f, 1);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    s->GetPoint(&out, 1.5f, 2);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    s->GetPoint(&out, 1.5f, 3);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
}

TEST_F(QuickSplineTest, CalibrationStoresArcLengthInW) {
    Load(WriteSplines(
        {Line({bVector4(0, 0, 0, 0), bVector4(3, 4, 0, 0), bVector4(6, 8, 0, 0), bVector4(9, 12, 0, 0)})}));
    QuickSpline *s = Loaded(0x1234);
    ASSERT_NE(s, nullptr);
    // Each segment is a 3-4-5 triangle's long side, so three of them make a length of 15.
    s->CalibrateLength(8);
    EXPECT_NEAR(s->Length, 15.0f, 1e-4f);
    // Starts below zero so that a length of 0 at the first sample still counts as an increase. The
    // samples run from 0 to 3 in steps of 0.1.
    float previous = -1.0f;
    for (int k = 0; k <= 30; ++k) {
        bVector4 out;
        s->GetPoint(&out, static_cast<float>(k) * 0.1f, 0);
        EXPECT_GT(out.w, previous) << k;
        previous = out.w;
    }
    bVector4 end;
    s->GetPoint(&end, s->MaxParam, 0);
    EXPECT_NEAR(end.w, s->Length, 1e-4f);
}

TEST_F(QuickSplineTest, UnloadTakesOnlyThisFilesSpline) {
    bChunk *a = Load(WriteSplines({Line(Straight(3))}));
    Load(WriteSplines({Line(Straight(4))}));
    EXPECT_EQ(LoadedSplineList.CountElements(), 2);
    UnloaderQuickSpline(a);
    ASSERT_EQ(LoadedSplineList.CountElements(), 1);
    // Both files use the same hash, so the point count tells which spline is left: 3 belonged to
    // the unloaded file, 4 to the other.
    EXPECT_EQ(Find(0x1234)->NumControlPoints, 4);
    bFree(mFiles[0]);
    mFiles.erase(mFiles.begin());
}

TEST_F(QuickSplineTest, DamagedSplinesAreRefused) {
    struct Case {
        const char *what;
        SplineDesc desc;
    };
    // Each case changes one field of a valid four-point line, so a refusal can be put down to that
    // field alone.
    std::vector<Case> cases;
    {
        SplineDesc d = Line(Straight(4));
        // Adding the 64 bytes of four points to this offset passes the largest signed 32-bit
        // value, so a bounds check done in signed arithmetic would overflow.
        d.pointOffset = 0x7FFFFFF0u;
        cases.push_back({"point offset past the end", d});
    }
    {
        SplineDesc d = Line(Straight(4));
        d.countOverride = 400;
        cases.push_back({"more points than the buffer holds", d});
    }
    {
        SplineDesc d = Line(Straight(4));
        // Four points allow a range of 0 to 3 only.
        d.maxParam = 9.0f;
        cases.push_back({"range beyond the points", d});
    }
    {
        SplineDesc d = Line(Straight(4));
        d.minParam = -2.0f;
        cases.push_back({"range before the first point", d});
    }
    {
        SplineDesc d = Line(Straight(4));
        d.end = static_cast<QuickSplineEndPointType>(7);
        cases.push_back({"unknown end type", d});
    }
    {
        SplineDesc d = Line(Straight(4));
        d.pointOffset = 0;
        cases.push_back({"points over the record", d});
    }
    for (const Case &c : cases) {
        Load(WriteSplines({c.desc}));
        EXPECT_TRUE(LoadedSplineList.IsEmpty()) << c.what;
    }
    // A child too short for a record.
    ChunkWriter w;
    // Built by hand because the child must hold just two words, 8 bytes. The chunks are nested, so
    // the first EndChunk closes the child and the second the container.
    w.BeginChunk(QUICKSPLINE_CHUNK_ID);
    w.BeginChunk(0x0003B001);
    w.WriteU32(0);
    w.WriteU32(48);
    w.EndChunk();
    w.EndChunk();
    Load(w.Bytes());
    EXPECT_TRUE(LoadedSplineList.IsEmpty());
}

} // namespace

namespace {

// Damaged spline files: whatever the bytes say, loading, evaluating and
// unloading stay inside the file (the sanitizer build checks every access).
TEST_F(QuickSplineTest, RandomDamageStaysInsideTheFile) {
    SplineDesc loop;
    loop.end = QUICKSPLINE_LOOP;
    loop.points = Straight(5);
    loop.maxParam = 5.0f;
    SplineDesc ext;
    ext.end = QUICKSPLINE_EXTRAPOLATED;
    ext.points = Straight(2);
    ext.maxParam = 1.0f;
    const std::vector<uint8_t> good = WriteSplines({Line(Straight(4)), loop, ext});
    // The fixed seed makes the damage the same on each run, so a failing round can be repeated.
    uint32_t x = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) {
            // One draw picks both the position and the new value. The first gives x = 3554416254,
            // whose top byte 211 is written. The position skips the 8-byte container header and
            // stays within the vector.
            x = x * 1103515245u + 12345u;
            // The container itself comes from the resource loader's walk and fits its file.
            bytes[8 + (x >> 8) % (bytes.size() - 8)] = static_cast<uint8_t>(x >> 24);
        }
        bChunk *c = Load(bytes);
        for (bPNode *n = LoadedSplineList.GetHead(); n != LoadedSplineList.EndOfList(); n = n->GetNext()) {
            auto *s = static_cast<QuickSpline *>(n->GetObject());
            bVector4 out;
            // The extremes are far outside what an int can hold, so turning the parameter into a
            // segment index has to cope with them as well as with values just past the ends.
            for (float t : {-1e30f, -3.0f, -0.5f, 0.0f, 0.7f, 2.5f, 4.0f, 9.0f, 1e30f})
                for (int d = 0; d < 3; ++d)
                    s->GetPoint(&out, t, d);
            s->CalibrateLength(2);
        }
        // Each round releases its own file, so the next one starts from an empty list and 300
        // buffers do not pile up until TearDown.
        UnloaderQuickSpline(c);
        EXPECT_TRUE(LoadedSplineList.IsEmpty()) << round;
        bFree(mFiles.back());
        mFiles.pop_back();
    }
}

} // namespace

// Bundles reach the spline loader through the resource loader's fixed table.
TEST_F(QuickSplineTest, ABundleLoadsItsSplinesThroughTheResourceLoader) {
    std::vector<uint8_t> bytes = WriteSplines({Line(Straight(4))});
    // Load is not used, since it would call the spline loader directly. This block is therefore
    // unknown to mFiles and the test frees it itself.
    void *p = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
    std::memcpy(p, bytes.data(), bytes.size());
    ASSERT_TRUE(LoadChunks(static_cast<bChunk *>(p), static_cast<int>(bytes.size()), "SPLINES.BUN"));
    EXPECT_NE(Find(0x1234), nullptr);
    ASSERT_TRUE(UnloadChunks(static_cast<bChunk *>(p), static_cast<int>(bytes.size()), "SPLINES.BUN"));
    EXPECT_EQ(Find(0x1234), nullptr);
    bFree(p);
}
