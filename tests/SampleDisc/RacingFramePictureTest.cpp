// A racing frame through the whole frame display: the built disc's sample
// model drawn by a module in the world pass of the player view and of the
// mirror, the mirror composited over the player's picture, the frame shown.
// Compared with tests/SampleDisc/pictures/racing_frame.png (written again
// with TW_UPDATE_SCENES=1) and checked where the mirror lies.
#include "AttribSys/AttribSys.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Support/MirrorHud.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eOccludedFlareE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eSunE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/bFile.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/LensFlare.hpp"
#include "Render/View.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/SampleScenery.hpp"
#include "Support/TrackSky.hpp"
#include "Support/VisualLookVault.hpp"
#include "World/Scenery.hpp"
#include "World/Sun/Sun.hpp"
#include "World/SunAndSky.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/DisplayPicture.hpp"
#include "tests/Lumivex/RenderDataSupport.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

eModel *gModel = nullptr;
int gDrawnInto = 0; // bit per view id drawn

// The test's world module: the sample model at the origin.
void DrawSampleModel(View *view) {
    if (!gModel || !view)
        return;
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    *m = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    view->Render(gModel, m, nullptr, 0, nullptr, nullptr, nullptr);
    gDrawnInto |= 1 << view->GetID();
}

void Aim(Camera &camera, const bVector3 &eye, const bVector3 &at,
         const bVector3 &up = bVector3(0.0f, 1.0f, 0.0f)) {
    CameraParams &key = camera.GetCurrentKey();
    eCreateLookAtMatrix(&key.Matrix, eye, at, up);
    // Scenery culling reads the camera's direction.
    const bVector3 d(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    key.Direction = bVector3(d.x / l, d.y / l, d.z / l);
    key.Position = eye;
    key.NearZ = 0.5f, key.FarZ = 1000.0f;
    key.FieldOfView = 0x4000;
}

class RacingFramePicture : public ::testing::Test {
protected:
    TestSupport::MirrorPlayer mMirror;
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
        std::string skipped, error;
        ASSERT_TRUE(ModelPicture::LoadGlobalBundle(&skipped, &error)) << error;
        ModelPicture::Start();
        epInitViews();
        eInitViewOverlays();
        Host::Display::SetHeadless(true);
    }
    void SetUp() override {
        model = std::make_unique<eModel>();
        model->Init(bStringHash("SAMPLE_MODEL"));
        ASSERT_NE(model->GetSolid(), nullptr);
        gModel = model.get();
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        saved_state = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        ViewMode::TweakerViewMode = EVIEWMODE_ONE_RVM;
        // The frame display does not watch the tweaked view mode: both halves
        // of the targets' packets are rebuilt in full, as after a watched
        // change, whatever frames ran before.
        nextframe = static_cast<unsigned int>(eFrameCounter) + 2;
        Aim(Player1Camera, bVector3(0.0f, 1.5f, -4.0f), bVector3(0.0f, -0.5f, 8.0f));
        // The mirror looks at the model from its far end.
        Aim(Player1RVMCamera, bVector3(0.0f, 2.0f, 20.0f), bVector3(0.0f, -0.5f, 6.0f));
        WorldModelsHook = DrawSampleModel;
    }
    void TearDown() override {
        WorldModelsHook = nullptr;
        mMirror.Show(false);
        ViewMode::TweakerViewMode = 0;
        TheGameFlowManager.CurrentGameFlowState = saved_state;
        eWaitUntilRenderingDone();
        eFreeFrameMallocBuffers();
        gModel = nullptr;
        model->UnInit();
    }
    // The picture shown after two frames (the first lays the views out).
    Host::Display::Picture Frame() {
        return DisplayPicture::Shown([] { gDrawnInto = 0; });
    }
    // Where the mirror is composited over the player's picture, with the
    // pixel its edges may reach around it.
    static void MirrorRect(uint32_t *x0, uint32_t *y0, uint32_t *x1, uint32_t *y1) {
        const bool pal = GetVideoMode() == MODE_PAL;
        *x0 = 153, *x1 = 361, *y0 = pal ? 22 : 19, *y1 = pal ? 96 : 84;
    }
    static std::string Compare(const char *name, const Host::Display::Picture &p) {
        return DisplayPicture::Compare(name, p);
    }
    static int Lit(const Host::Display::Picture &p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < p.Height; ++y)
            for (uint32_t x = x0; x < x1 && x < p.Width; ++x)
                n += (p.Pixels[size_t(y) * p.Width + x] & 0xFFFFFF) != 0;
        return n;
    }
    std::unique_ptr<eModel> model;
    GameFlowState saved_state{};
};

TEST_F(RacingFramePicture, TheWorldPassAndTheMirror) {
    mMirror.Show(true);
    const Host::Display::Picture with_mirror = Frame();
    // The world pass drew the model into the player view and the mirror.
    EXPECT_EQ(gDrawnInto, 1 << EVIEW_PLAYER1 | 1 << EVIEW_PLAYER1_RVM);
    ASSERT_EQ(with_mirror.Width, 512u);
    EXPECT_EQ(Compare("racing_frame", with_mirror), "");
    uint32_t x0, y0, x1, y1;
    MirrorRect(&x0, &y0, &x1, &y1);
    // The ground fills the lower middle of the picture; the mirror's
    // rectangle holds its image.
    EXPECT_GT(Lit(with_mirror, 0, 200, 512, with_mirror.Height), 15000);
    EXPECT_GT(Lit(with_mirror, x0, y0, x1, y1), 1000);

    mMirror.Show(false);
    const Host::Display::Picture without = Frame();
    EXPECT_EQ(gDrawnInto, 1 << EVIEW_PLAYER1);
    // Only the mirror's rectangle differs.
    int inside = 0, outside = 0;
    for (uint32_t y = 0; y < without.Height; ++y)
        for (uint32_t x = 0; x < without.Width; ++x) {
            const size_t i = size_t(y) * without.Width + x;
            if (with_mirror.Pixels[i] == without.Pixels[i])
                continue;
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            (in ? inside : outside) += 1;
            if (!in && outside < 5)
                ADD_FAILURE() << "differs at " << x << "," << y;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

// The sample disc's mirror image covers the mirror; without it the
// composited mirror shows the model as the mirror's camera sees it.
TEST_F(RacingFramePicture, TheMirrorShowsTheWorldPass) {
    mMirror.Show(true);
    TextureRVMInfo.SetNameHash(0);
    const Host::Display::Picture p = Frame();
    eInitViewOverlays();
    EXPECT_EQ(Compare("racing_frame_mirror", p), "");
    uint32_t x0, y0, x1, y1;
    MirrorRect(&x0, &y0, &x1, &y1);
    int coloured = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t c = p.Pixels[size_t(y) * p.Width + x] & 0xFFFFFF;
            coloured += c != 0 && c != 0xFFFFFF;
        }
    EXPECT_GT(coloured, 1000);
}

// The track's look grades the frame: compared with
// tests/SampleDisc/pictures/racing_frame_graded.png, and every pixel is the
// frame of the default look (which keeps every value) through the track
// look's three channel palettes, away from the model's blended passes.
TEST_F(RacingFramePicture, TheTracksLookGradesTheFrame) {
    CountingGC gc;
    LoadedVault vault = Load(VisualLookVault::Text(), gc);
    ASSERT_TRUE(vault.mOk);
    IVisualTreatmentPlat *const saved = pVisualTreatmentPlat;
    const Attrib::Key saved_key = sCurrentKey;
    pVisualTreatmentPlat = new IVisualTreatmentPlat();
    // The default look keeps every value (its curves are straight lines).
    eSetVisualTreatmentTrack("default");
    const Host::Display::Picture plain = Frame();
    eSetVisualTreatmentTrack("sdtrack1");
    const Host::Display::Picture graded = Frame();
    delete pVisualTreatmentPlat;
    pVisualTreatmentPlat = saved;
    sCurrentKey = saved_key;
    Unload(vault);

    ASSERT_EQ(graded.Width, plain.Width);
    ASSERT_EQ(graded.Pixels.size(), plain.Pixels.size());
    EXPECT_EQ(Compare("racing_frame_graded", graded), "");
    const VisualLookVault::Look &look = VisualLookVault::kLooks[2];
    ASSERT_STREQ(look.Name, "sdtrack1");
    unsigned int r[256], g[256], b[256];
    VisualLookVault::Linear(look.R, look.All, r);
    VisualLookVault::Linear(look.G, look.All, g);
    VisualLookVault::Linear(look.B, look.All, b);
    // The model's blended passes (its glass and the road's detail) go over
    // the graded picture, so the check keeps off the model's footprint.
    const auto glass = [&](size_t i) {
        const size_t x = i % graded.Width, y = i / graded.Width;
        return x >= 136 && x < 376 && y >= 178 && y < 344;
    };
    int wrong = 0, changed = 0;
    for (size_t i = 0; i < plain.Pixels.size(); ++i) {
        if (glass(i))
            continue;
        const uint32_t p = plain.Pixels[i];
        const uint32_t want =
            r[p & 0xFF] | g[(p >> 8) & 0xFF] << 8 | b[(p >> 16) & 0xFF] << 16 | (p & 0xFF000000u);
        changed += want != p;
        if (graded.Pixels[i] != want && ++wrong < 5)
            ADD_FAILURE() << "pixel " << i << ": " << std::hex << graded.Pixels[i] << " not " << want
                          << " from " << p;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(changed, 10000);
}

// A dump of the racing frame's chains with every address named by the
// order it first appears in (where the arena lies and how much of it is in
// use differ between runs), against tests/SampleDisc/racing_frame_chain.txt.
std::string NamedAddresses(const std::string &dump) {
    // An address is "0x" and eight lower-case hex digits.
    auto is_address = [&](size_t i) {
        if (i + 10 > dump.size() || dump[i] != '0' || dump[i + 1] != 'x')
            return false;
        for (size_t k = i + 2; k < i + 10; ++k)
            if (!std::isdigit(static_cast<unsigned char>(dump[k])) && (dump[k] < 'a' || dump[k] > 'f'))
                return false;
        return true;
    };
    std::map<std::string, int> names;
    std::string out;
    for (size_t i = 0; i < dump.size();) {
        if (!is_address(i)) {
            out += dump[i++];
            continue;
        }
        const std::string a = dump.substr(i, 10);
        i += 10;
        if (a == "0x00000000") {
            out += a;
            continue;
        }
        const auto named = names.emplace(a, static_cast<int>(names.size())).first;
        out += "@" + std::to_string(named->second);
    }
    return out;
}

TEST_F(RacingFramePicture, TheFramesChainsDumpAsRecorded) {
    mMirror.Show(true);
    // Lens-flare sets read by an earlier test would add their sprites.
    const auto saved_flare = std::make_unique<LensFlare>(ScreenLensFlare);
    for (auto &set : ScreenLensFlare.elements)
        for (LF_element &e : set)
            e.active = 0;
    const int first_frame = eFrameCounter;
    Frame();
    // The environment map draws its faces in a five-frame round: the dumped
    // frame is the same one of it whatever ran before.
    do
        eDisplayFrame();
    while (eFrameCounter % 5 != 0);
    std::string dump;
    {
        RenderData::Printed printed;
        DumpDMAChains = 1;
        eDisplayFrame();
        eWaitUntilRenderingDone();
        dump = printed.Text();
        // One dump of each chain, each walked to its end.
        EXPECT_EQ(printed.Count("DMA chain to VIF1 at 0x"), 1);
        EXPECT_EQ(printed.Count("DMA chain to GIF at 0x"), 1);
        EXPECT_EQ(printed.Count(": END "), 2);
    }
    EXPECT_EQ(DumpDMAChains, 0);
    // Later tests find the frame counter as even as the other tests leave it.
    if ((eFrameCounter - first_frame) % 2 != 0)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    ScreenLensFlare = *saved_flare;
    const std::string text = NamedAddresses(dump);
    const char *src = std::getenv("TW_SOURCE_DIR");
    const std::string path = std::string(src ? src : ".") + "/tests/SampleDisc/racing_frame_chain.txt";
    const char *update = std::getenv("TW_UPDATE_SCENES");
    if (update && *update == '1')
        std::ofstream(path) << text;
    std::ifstream record(path);
    ASSERT_TRUE(record.good()) << "no record " << path;
    std::stringstream expected;
    expected << record.rdbuf();
    if (text != expected.str()) {
        // The whole dump is too long for a message: it goes beside the build.
        const char *build = std::getenv("TW_BUILD_DIR");
        const std::string seen = std::string(build ? build : ".") + "/racing_frame_chain.seen.txt";
        std::ofstream(seen) << text;
        ADD_FAILURE() << "the dump differs from " << path << "; this run's is in " << seen;
    }
}

// The sample track's section A1 (the start straight's road and the four
// lamp boxes, from the track bundle's description) under the sky, from
// three fixed cameras through the whole frame display. Compared with
// tests/SampleDisc/pictures/sample_track_{start,lamps,far}.png; checked
// where the view's matrices put the road's middle and edges and the sky.
class SampleTrackPicture : public RacingFramePicture {
protected:
    void SetUp() override {
        RacingFramePicture::SetUp();
        WorldModelsHook = nullptr;
        std::string error;
        // The day race's track bundle brings the sky dome.
        ASSERT_TRUE(sky.Load("L6R_A.BUN", &error)) << error;
        NotifySkyLoader();
        ASSERT_TRUE(SampleScenery(section, error)) << error;
    }
    void TearDown() override {
        Unload();
        NotifySkyUnloader();
        sky.Unload();
        RacingFramePicture::TearDown();
    }
    void Load() {
        ChunkWriter w;
        WriteScenerySection(w, section);
        loaded = std::make_unique<ArenaChunk>(w.Bytes());
        ASSERT_EQ(LoaderScenery(loaded->Chunk()), 1);
    }
    void Unload() {
        if (loaded)
            UnloaderScenery(loaded->Chunk());
        loaded.reset();
    }
    // Where a world point lands in the picture.
    static bool Pixel(const bVector3 &world, uint32_t *x, uint32_t *y) {
        bVector3 screen;
        View::GetView(EVIEW_PLAYER1)->GetScreenPosition(&screen, &world);
        if (screen.x < 0.0f || screen.y < 0.0f || screen.x >= 512.0f || screen.y >= 448.0f)
            return false;
        *x = static_cast<uint32_t>(screen.x), *y = static_cast<uint32_t>(screen.y);
        return true;
    }
    ScenerySectionSource section;
    std::unique_ptr<ArenaChunk> loaded;
    TrackSky sky;
};

TEST_F(SampleTrackPicture, ThreeFixedCameras) {
    struct Shot {
        const char *Name;
        bVector3 Eye, At;
        float RoadX; // a distance down the straight in view
    } shots[] = {
        {"sample_track_start", {-30, 0, 3}, {80, 0, 0}, 10.0f},
        {"sample_track_lamps", {80, -40, 10}, {80, 12, 0}, 80.0f},
        {"sample_track_far", {200, 0, 3}, {0, 0, 0}, 150.0f},
    };
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.Name);
        Aim(Player1Camera, s.Eye, s.At, bVector3(0.0f, 0.0f, 1.0f));
        Unload();
        const Host::Display::Picture bare = Frame();
        Load();
        const Host::Display::Picture p = Frame();
        ASSERT_EQ(p.Pixels.size(), bare.Pixels.size());
        EXPECT_EQ(Compare(s.Name, p), "");
        const auto at = [&](const Host::Display::Picture &q, uint32_t x, uint32_t y) {
            return q.Pixels[size_t(y) * q.Width + x];
        };
        uint32_t x, y;
        // The road's middle and a point 1 m inside each edge are drawn over
        // the bare frame; 3 m outside each edge is the bare frame.
        for (float side : {-5.0f, 0.0f, 5.0f}) {
            ASSERT_TRUE(Pixel(bVector3(s.RoadX, side, 0.0f), &x, &y)) << side;
            EXPECT_NE(at(p, x, y), at(bare, x, y)) << "road at y " << side << " (" << x << "," << y << ")";
        }
        for (float side : {-9.0f, 9.0f}) {
            if (Pixel(bVector3(s.RoadX, side, 0.0f), &x, &y)) {
                EXPECT_EQ(at(p, x, y), at(bare, x, y)) << "beside the road at y " << side;
            }
        }
        // High above the far horizon: the sky, not the clear colour.
        const bVector3 ahead(s.At.x - s.Eye.x, s.At.y - s.Eye.y, 0.0f);
        const bVector3 sky(s.Eye.x + ahead.x * 10.0f, s.Eye.y + ahead.y * 10.0f, s.Eye.z + 150.0f);
        ASSERT_TRUE(Pixel(sky, &x, &y));
        EXPECT_NE(at(p, x, y) & 0xFFFFFF, 0u) << "sky at " << x << "," << y;
        EXPECT_EQ(at(p, x, y), at(bare, x, y));
    }
}

// Each lighting's track bundle brings its own sky dome: from the start
// camera the sunset bundle's dome (compared with
// tests/SampleDisc/pictures/sample_track_sunset.png) is warm where the
// midday one is blue, orange near the horizon, and the section under it is
// drawn alike; the midday bundle's frame is the start camera's picture.
TEST_F(SampleTrackPicture, TheSunsetBundleBringsItsSky) {
    const bVector3 eye(-30, 0, 3), at(80, 0, 0);
    Aim(Player1Camera, eye, at, bVector3(0.0f, 0.0f, 1.0f));
    Load();
    const Host::Display::Picture day = Frame();
    EXPECT_EQ(Compare("sample_track_start", day), "");
    const eSolid *day_dome = SkydomeModel ? SkydomeModel->GetSolid() : nullptr;
    ASSERT_NE(day_dome, nullptr);

    // As a sunset race's region load: the midday bundle goes, the sunset one comes.
    NotifySkyUnloader();
    std::string error;
    ASSERT_TRUE(sky.Load("L6R_A_SUNSET.BUN", &error)) << error;
    NotifySkyLoader();
    const eSolid *dome = SkydomeModel->GetSolid();
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome, eFindSolid(kSkydomeNameHash)) << "one sky dome is loaded";
    const Host::Display::Picture sunset = Frame();
    ASSERT_EQ(sunset.Pixels.size(), day.Pixels.size());
    EXPECT_EQ(Compare("sample_track_sunset", sunset), "");

    const auto at_pixel = [](const Host::Display::Picture &q, const bVector3 &world) {
        uint32_t x = 0, y = 0;
        EXPECT_TRUE(Pixel(world, &x, &y));
        const uint32_t c = q.Pixels[size_t(y) * q.Width + x];
        return std::array<int, 3>{int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)};
    };
    const bVector3 ahead(at.x - eye.x, at.y - eye.y, 0.0f);
    // About 8 and 30 degrees up: warm at sunset, blue at midday.
    for (float up : {150.0f, 600.0f}) {
        SCOPED_TRACE(up);
        const bVector3 point(eye.x + ahead.x * 10.0f, eye.y + ahead.y * 10.0f, eye.z + up);
        const auto d = at_pixel(day, point), s = at_pixel(sunset, point);
        EXPECT_GT(d[2], d[0]) << "midday sky " << d[0] << " " << d[1] << " " << d[2];
        EXPECT_GT(s[0], s[2] + 20) << "sunset sky " << s[0] << " " << s[1] << " " << s[2];
    }
    // Just over the horizon: orange.
    const auto low = at_pixel(sunset, bVector3(eye.x + ahead.x * 10.0f, 0.0f, eye.z + 40.0f));
    EXPECT_GT(low[0], low[1]);
    EXPECT_GT(low[1], low[2]);
    // The road's middle and edges are drawn alike under both skies.
    for (float side : {-5.0f, 0.0f, 5.0f}) {
        uint32_t x = 0, y = 0;
        ASSERT_TRUE(Pixel(bVector3(10.0f, side, 0.0f), &x, &y));
        EXPECT_EQ(sunset.Pixels[size_t(y) * sunset.Width + x], day.Pixels[size_t(y) * day.Width + x]) << side;
    }
}

// Without a world module the racing frame is the cleared screen: the
// model comes only from the world pass.
TEST_F(RacingFramePicture, NothingWithoutTheWorldModule) {
    WorldModelsHook = nullptr;
    const Host::Display::Picture p = Frame();
    EXPECT_EQ(Lit(p, 0, 100, 512, p.Height), 0);
}

} // namespace

namespace {

// The sample track's sky over section A1 with the attribute database of
// the built disc and the track bundle's sun descriptions: the sun and the
// lens-flare set the track's sky chooses,
// the camera looking past the sun so that the flare's elements spread
// along their line through the screen centre.
class LensFlarePicture : public SampleTrackPicture {
protected:
    void SetUp() override {
        SampleTrackPicture::SetUp();
        const char *build = std::getenv("TW_BUILD_DIR");
        const std::filesystem::path iso = std::filesystem::path(build ? build : ".") / "disc.iso";
        ASSERT_TRUE(std::filesystem::exists(iso)) << iso << " was not made";
        disc.emplace();
        ASSERT_TRUE(disc->Mount(iso.string(), "LensFlarePicture"));
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        AttribAlloc::Init();
        int size = 0;
        void *pack = bGetFile("GLOBAL\\ATTRIBUTES.BIN", &size, 0x1040);
        ASSERT_NE(pack, nullptr) << "GLOBAL\\ATTRIBUTES.BIN is not on the disc";
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(size), "db", &vault_data,
                                                        0, true, "GLOBAL\\ATTRIBUTES.BIN");
        bFree(pack);
        ASSERT_NE(gDatabaseVault, nullptr);
        saved_flare = std::make_unique<LensFlare>(ScreenLensFlare);
        saved_sky = std::make_unique<SunAndSky>(*SunAndSky::Get());
        saved_event_sky = {EventSkyStyle, EventEnvMapSkyStyle, EventSkyRotation};
        SunAndSky::Get()->Set("sdtrack6000");
        RefreshLensFlareParameters();
        // The track bundle's sun descriptions, as its load hands them over.
        track = bGetFile("TRACKS\\L6R_A.BUN", &track_size, 0x2000);
        ASSERT_NE(track, nullptr) << "TRACKS\\L6R_A.BUN is not on the disc";
        bChunkWalker walker(track, track_size);
        while (bChunk *chunk = walker.Next()) {
            // The bundle's chunks sit at any byte: the id is read as bytes.
            uint32_t id = 0;
            std::memcpy(&id, chunk, sizeof(id));
            if (id == BCHUNK_SUN)
                sun_chunk = chunk;
        }
        ASSERT_NE(sun_chunk, nullptr);
        ASSERT_EQ(LoaderSun(sun_chunk), 1);
        ASSERT_EQ(NumSunInfo, 2);
        SunTrackLoader(); // as the track's load ends: the sun's textures
        Load();
    }
    void TearDown() override {
        // The next test finds the flare, its parameters and the sky as before.
        if (saved_flare)
            ScreenLensFlare = *saved_flare;
        RefreshLensFlareParameters();
        if (saved_sky)
            *SunAndSky::Get() = *saved_sky;
        SetEventSkySettings(saved_event_sky.Style, saved_event_sky.EnvMapStyle, saved_event_sky.Rotation);
        if (gDatabaseVault) {
            gDatabaseVault->Clean();
            gDatabaseVault->Deinitialize();
            Collect();
            gDatabaseVault->Release();
            gDatabaseVault = nullptr;
            RemoveDepFile("db.bin");
            RemoveVault("db.vlt");
            Collect();
        }
        if (sun_chunk) {
            SunTrackUnloader();
            UnloaderSun(sun_chunk);
        }
        if (track)
            bFree(track);
        if (vault_data)
            bFree(vault_data);
        disc.reset();
        SampleTrackPicture::TearDown();
    }
    static void Collect() {
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
    }
    // Where a point of the text viewport (640 x 480) lands in the picture.
    static void TextPixel(float x, float y, int *px, int *py) {
        *px = static_cast<int>(x * 512.0f / 640.0f), *py = static_cast<int>(y * 448.0f / 480.0f);
    }
    static int Brightness(const Host::Display::Picture &p, int x, int y) {
        const uint32_t c = p.Pixels[size_t(y) * p.Width + size_t(x)];
        return static_cast<int>((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF));
    }
    std::optional<DiscMount> disc;
    void *vault_data = nullptr;
    void *track = nullptr;
    bChunk *sun_chunk = nullptr;
    int track_size = 0;
    std::unique_ptr<LensFlare> saved_flare;
    // The sky's values outlive the database: the tests after this one find
    // them as they were.
    std::unique_ptr<SunAndSky> saved_sky;
    struct {
        int Style = 1, EnvMapStyle = 1;
        float Rotation = 0.0f;
    } saved_event_sky;
};

// Compared with tests/SampleDisc/pictures/sample_track_lens_flare.png. The
// sun's three layers are drawn at its screen point; the track's sky chooses
// lens-flare set 1 (five elements); each element's centre, placed
// from the sun's projection through the view's clip matrix, brightens the
// pixels round it over the same frame without the flare; pixels away from every
// element are the same. The frames of both buffers show it: the mask and
// the depth capture follow the buffer the frame draws into.
TEST_F(LensFlarePicture, TheSunsElementsAlongTheirLine) {
    Frame(); // the sky's sun from the database
    const bVector4 sun = *SunAndSky::Get()->GetVisibleSunPosition();
    ASSERT_GT(sun.z, 0.0f) << "the sun stands above the horizon";
    const bVector3 eye(-30.0f, 0.0f, 3.0f);
    const float l = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    // Past the sun, to its right and below it.
    const bVector3 at(eye.x + sun.x / l * 100.0f, eye.y + sun.y / l * 100.0f - 30.0f,
                      eye.z + sun.z / l * 100.0f - 15.0f);
    Aim(Player1Camera, eye, at, bVector3(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(GetCurrentFlareSet(), 1u);

    const Host::Display::Picture p = Frame();
    // The sun's three layers, then the flare's five elements.
    EXPECT_EQ(gOccludedFlareStats.Drawn, 8);
    EXPECT_EQ(gOccludedFlareStats.Skipped, 0);
    EXPECT_EQ(Compare("sample_track_lens_flare", p), "");
    eDisplayFrame();
    eWaitUntilRenderingDone();
    Host::Display::Picture other;
    Host::Display::ReadOutNow(&other);
    // Another frame, drawn into the other buffer.
    eDisplayFrame();
    eWaitUntilRenderingDone();
    Host::Display::Picture again;
    Host::Display::ReadOutNow(&again);
    ASSERT_EQ(other.Pixels.size(), p.Pixels.size());
    ASSERT_EQ(again.Pixels.size(), p.Pixels.size());

    // The sun's centre layer at the sun's screen point, nearly white.
    bVector3 at_sun;
    const bVector3 sun_point(sun.x + eye.x, sun.y + eye.y, sun.z + eye.z);
    View::GetView(EVIEW_PLAYER1)->GetScreenPosition(&at_sun, &sun_point);
    ASSERT_TRUE(at_sun.x >= 0.0f && at_sun.x < 512.0f && at_sun.y >= 0.0f && at_sun.y < 448.0f);
    EXPECT_GT(Brightness(p, static_cast<int>(at_sun.x), static_cast<int>(at_sun.y)), 3 * 230);

    // The sun's place in the view's clip space, as the flare's line takes it.
    const bMatrix4 &m = *View::GetView(EVIEW_PLAYER1)->PlatInfo->WorldClipGBMatrix;
    const float w = sun.x * m.v0.w + sun.y * m.v1.w + sun.z * m.v2.w + m.v3.w;
    ASSERT_GT(w, 0.0f);
    const float sx = (sun.x * m.v0.x + sun.y * m.v1.x + sun.z * m.v2.x + m.v3.x) / w;
    const float sy = -2.0f * (sun.x * m.v0.y + sun.y * m.v1.y + sun.z * m.v2.y + m.v3.y) / w;
    ASSERT_LT(std::fabs(sx), 1.0f);
    ASSERT_LT(std::fabs(sy), 1.0f);
    struct Centre {
        int X, Y;
    };
    std::vector<Centre> centres;
    const LensFlare saved = ScreenLensFlare;
    for (unsigned int e = 0; e < ScreenLensFlare.NUM_Elements[1]; ++e) {
        const LF_element &el = ScreenLensFlare.elements[1][e];
        if (!el.active)
            continue;
        const float cx = -sx * el.mXMul, cy = -sy * el.mYMul;
        int x, y;
        TextPixel((1.5f * cx + 1.0f) * 320.0f, (cy - 1.0f) * -240.0f, &x, &y);
        ASSERT_TRUE(x >= 0 && x < 512 && y >= 0 && y < 448) << e;
        centres.push_back({x, y});
    }
    EXPECT_EQ(centres.size(), 5u);
    for (auto &set : ScreenLensFlare.elements)
        for (LF_element &e : set)
            e.active = 0;
    const Host::Display::Picture bare = Frame();
    ScreenLensFlare = saved;

    const Host::Display::Picture *const frames[] = {&p, &other, &again};
    for (const Host::Display::Picture *shown : frames) {
        for (const Centre &c : centres) {
            // The ring's middle is open: the 25 x 25 pixels round each
            // centre, which every element's texture reaches into.
            int brighter = 0;
            for (int y = std::max(0, c.Y - 12); y <= std::min(447, c.Y + 12); ++y)
                for (int x = std::max(0, c.X - 12); x <= std::min(511, c.X + 12); ++x)
                    brighter += Brightness(*shown, x, y) > Brightness(bare, x, y);
            EXPECT_GE(brighter, 60) << "element at " << c.X << "," << c.Y
                                    << (shown == &p ? "" : " (later frame)");
        }
        // The corners of the picture lie away from every element.
        for (const Centre &c : {Centre{4, 4}, Centre{507, 4}, Centre{4, 300}, Centre{507, 300}})
            EXPECT_EQ(shown->Pixels[size_t(c.Y) * shown->Width + size_t(c.X)],
                      bare.Pixels[size_t(c.Y) * bare.Width + size_t(c.X)]);
    }
}

} // namespace

namespace {

// Section A1 with the track bundle's visible sections and flare pack: the
// lamps' heads and the cat's eyes drawn as the race draws its world flares,
// the camera on the start straight looking away from the sun.
class LampFlarePictureDeathTest : public LensFlarePicture {
protected:
    void SetUp() override {
        LensFlarePicture::SetUp();
        if (HasFatalFailure())
            return;
        bChunkWalker walker(track, track_size);
        while (bChunk *chunk = walker.Next()) {
            uint32_t id = 0;
            std::memcpy(&id, chunk, sizeof(id));
            if (id == BCHUNK_VISIBLE_SECTIONS) {
                ASSERT_EQ(LoaderVisibleSections(chunk), 1);
                visible = chunk;
            } else if (id == BCHUNK_LIGHT_FLARE_PACK) {
                ASSERT_EQ(LoaderLightFlares(chunk), 1);
                flares = chunk;
            }
        }
        ASSERT_NE(visible, nullptr);
        ASSERT_NE(flares, nullptr);
    }
    void TearDown() override {
        DrawLightFlares = 1;
        if (flares)
            UnloaderLightFlares(flares);
        if (visible)
            UnloaderVisibleSections(visible);
        LensFlarePicture::TearDown();
    }
    void LampFlaresAtTheirPoints();
    bChunk *visible = nullptr;
    bChunk *flares = nullptr;
};

// Compared with tests/SampleDisc/pictures/sample_track_lamp_flares.png.
// Each lamp head and cat's eye of the pack in the picture, placed through
// the view's matrices, lights its point and the pixels round it over the
// same frame drawn without flares; the lamps' glow is warm.
// Drawn in a process of its own: the started flare pool (its textures bound)
// would stay for the pictures of later tests.
void LampFlarePictureDeathTest::LampFlaresAtTheirPoints() {
    eInitLightFlarePool(); // the flare textures, loaded with the global bundle
    Aim(Player1Camera, bVector3(65.0f, 0.0f, 3.0f), bVector3(-20.0f, 0.0f, 0.0f), bVector3(0.0f, 0.0f, 1.0f));
    const Host::Display::Picture p = Frame();
    EXPECT_EQ(Compare("sample_track_lamp_flares", p), "");
    DrawLightFlares = 0;
    const Host::Display::Picture bare = Frame();
    DrawLightFlares = 1;
    ASSERT_EQ(bare.Pixels.size(), p.Pixels.size());
    const auto at = [](const Host::Display::Picture &q, uint32_t x, uint32_t y) {
        return q.Pixels[size_t(y) * q.Width + x];
    };

    ASSERT_EQ(NumLightFlarePacks, 1);
    const eLightFlarePackHeader *pack = LightFlarePackList[0];
    int lamps = 0, eyes = 0;
    for (int k = 0; k < pack->NumUsable; ++k) {
        const eLightFlare &f = pack->Flares.get()[k];
        if (f.Type != ELF_LAMPPOST && f.Type != ELF_CATSEYE_ORANGE)
            continue;
        uint32_t x, y;
        // In front of the camera (it looks down -x), then in the picture.
        if (f.PositionX >= 65.0f || !Pixel(bVector3(f.PositionX, f.PositionY, f.PositionZ), &x, &y))
            continue;
        SCOPED_TRACE(testing::Message() << "type " << int(f.Type) << " at " << f.PositionX << ","
                                        << f.PositionY << " (" << x << "," << y << ")");
        // Nearer than the far end of the straight: big enough to reach round
        // its point.
        const float dx = f.PositionX - 65.0f, dy = f.PositionY, dz = f.PositionZ - 3.0f;
        if (dx * dx + dy * dy + dz * dz > 70.0f * 70.0f)
            continue;
        (f.Type == ELF_LAMPPOST ? lamps : eyes) += 1;
        const uint32_t c = at(p, x, y), b = at(bare, x, y);
        EXPECT_GT((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF),
                  (b & 0xFF) + (b >> 8 & 0xFF) + (b >> 16 & 0xFF));
        if (f.Type == ELF_LAMPPOST) {
            // Every pixel round the point is lit, and the glow adds more red
            // than blue (the lamps' colour is 1, 0.85, 0.6).
            int lit = 0, red = 0, blue = 0;
            for (uint32_t v = y - 2; v <= y + 2; ++v)
                for (uint32_t u = x - 2; u <= x + 2; ++u) {
                    const uint32_t q = at(p, u, v), r = at(bare, u, v);
                    lit += q != r;
                    red += int(q & 0xFF) - int(r & 0xFF);
                    blue += int(q >> 16 & 0xFF) - int(r >> 16 & 0xFF);
                }
            EXPECT_EQ(lit, 25);
            EXPECT_GT(red, blue);
        }
    }
    EXPECT_EQ(lamps, 2); // the lamps at 0 and 40 m
    EXPECT_GE(eyes, 1);
    for (uint32_t y : {4u, 300u})
        for (uint32_t x : {4u, 507u})
            EXPECT_EQ(at(p, x, y), at(bare, x, y)) << x << "," << y;
}

TEST_F(LampFlarePictureDeathTest, TheLampHeadsAndCatsEyesAtTheirPoints) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The drawing process's failures, told through its error output.
            testing::TestPartResultArray results;
            {
                testing::ScopedFakeTestPartResultReporter catching(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                LampFlaresAtTheirPoints();
            }
            int failed = 0;
            for (int i = 0; i < results.size(); ++i)
                if (results.GetTestPartResult(i).failed()) {
                    const testing::TestPartResult &r = results.GetTestPartResult(i);
                    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                                 r.summary());
                    failed = 1;
                }
            std::exit(failed);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// Compared with tests/SampleDisc/pictures/sample_track_tower_sun.png (the
// hidden sun). Section A1's tower, just left of the road past the last lamp,
// stands on the low sun's line from 60 m down the straight: from there the
// frame is the one drawn without the sun and its flare, as the samples round
// the sun's point all lie on the tower; from the straight's start and from
// 100 m, looking the same way, the sun's point is nearly white.
TEST_F(LensFlarePicture, TheTowerHidesTheSunAsTheCameraPasses) {
    // The tower's texture draws writing depth, which the sun's samples read.
    TextureInfo *grey = GetTextureInfo(bStringHash("TOWER_GREY"), 0, 0);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(eGetDrawContext(grey, true) & DRAW_CONTEXT_WRITE_Z, DRAW_CONTEXT_WRITE_Z);
    Frame(); // the sky's sun from the database
    const bVector4 sun = *SunAndSky::Get()->GetVisibleSunPosition();
    const float l = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
    const bVector3 d(sun.x / l, sun.y / l, sun.z / l);
    const LensFlare saved = ScreenLensFlare;
    const int layers = num_sun_layers;
    // The camera at x on the straight, looking past the sun as the lens-flare
    // picture does; with or without the sun's layers and the flare's elements.
    auto from = [&](float x, bool with_sun, int *sx, int *sy) {
        const bVector3 eye(x, 0.0f, 3.0f);
        Aim(Player1Camera, eye,
            bVector3(eye.x + d.x * 100.0f, eye.y + d.y * 100.0f - 30.0f, eye.z + d.z * 100.0f - 15.0f),
            bVector3(0.0f, 0.0f, 1.0f));
        if (!with_sun) {
            num_sun_layers = 0;
            for (auto &set : ScreenLensFlare.elements)
                for (LF_element &e : set)
                    e.active = 0;
        }
        const Host::Display::Picture p = Frame();
        num_sun_layers = layers;
        ScreenLensFlare = saved;
        bVector3 at;
        const bVector3 point(eye.x + sun.x, eye.y + sun.y, eye.z + sun.z);
        View::GetView(EVIEW_PLAYER1)->GetScreenPosition(&at, &point);
        *sx = static_cast<int>(at.x), *sy = static_cast<int>(at.y);
        return p;
    };
    for (float x : {0.0f, 60.0f, 100.0f}) {
        SCOPED_TRACE(testing::Message() << "camera at x " << x);
        int sx, sy;
        const Host::Display::Picture shown = from(x, true, &sx, &sy);
        const Host::Display::Picture bare = from(x, false, &sx, &sy);
        ASSERT_TRUE(sx >= 0 && sx < 512 && sy >= 0 && sy < 448) << sx << "," << sy;
        ASSERT_EQ(shown.Pixels.size(), bare.Pixels.size());
        if (x == 60.0f) {
            EXPECT_EQ(Compare("sample_track_tower_sun", shown), "");
            // The tower's grey at the sun's point; the capture leaves only
            // the frame's alpha changed.
            EXPECT_LT(Brightness(shown, sx, sy), 3 * 200);
            int changed = 0;
            for (size_t i = 0; i < shown.Pixels.size(); ++i)
                changed += (shown.Pixels[i] & 0xFFFFFF) != (bare.Pixels[i] & 0xFFFFFF);
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_GT(Brightness(shown, sx, sy), 3 * 230);
            EXPECT_GT(Brightness(shown, sx, sy), Brightness(bare, sx, sy));
        }
    }
}

} // namespace
