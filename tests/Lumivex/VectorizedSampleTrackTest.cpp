// The sample track's scenery (section A1 of the track bundle's description)
// culled from three fixed cameras, by the tree walk and by the vectorised
// culler: the draw infos of the player view as text, against the checked-in
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Host/vu/CullContract.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "World/Scenery.hpp"
#include "World/VectorizedCulling.hpp"
#include "World/WorldRender.hpp"
#include "Support/SampleScenery.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

// Loads the sample scenery section, culls it from three camera positions and compares the
// resulting draw infos, written as text, with a record file in the source tree.
// DrawInfosOfThreeCameras does the loading, culling and writing with either culler, and
// ExpectRecord compares the text or rewrites the record. The player view and its render target are
// global, so their state is saved before the run and put back after it. Record paths start from
// TW_SOURCE_DIR, or from the working directory when it is not set.
std::string SourceDir() {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    return dir ? dir : ".";
}

// World-to-view of a camera at `eye` looking at `at` (z up): the view's axes
// in the columns, forward third.
bMatrix4 LookAt(bVector3 eye, bVector3 at) {
    // The eye and the target must differ, and the view must not be straight up or down, as both
    // lengths are divided by.
    bVector3 f(at.x - eye.x, at.y - eye.y, at.z - eye.z);
    const float lf = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = bVector3(f.x / lf, f.y / lf, f.z / lf);
    bVector3 r(f.y, -f.x, 0.0f); // forward x up
    const float lr = std::sqrt(r.x * r.x + r.y * r.y);
    r = bVector3(r.x / lr, r.y / lr, 0.0f);
    // Forward cross right, which points down: for f = (1, 0, 0), r is (0, -1, 0) and d is (0, 0,
    // -1). It has unit length already, because f and r are perpendicular unit vectors.
    const bVector3 d(f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x);
    auto dot = [&](const bVector3 &a) { return eye.x * a.x + eye.y * a.y + eye.z * a.z; };
    bMatrix4 m;
    m.v0 = bVector4(r.x, d.x, f.x, 0.0f);
    m.v1 = bVector4(r.y, d.y, f.y, 0.0f);
    m.v2 = bVector4(r.z, d.z, f.z, 0.0f);
    // The translation is in the last row and cancels the eye's own position, so the eye itself
    // maps to the origin of the view.
    m.v3 = bVector4(-dot(r), -dot(d), -dot(f), 1.0f);
    return m;
}

// The player view's draw infos for each of three fixed cameras, one line
// each; `flags` adds the instance's flags and the draw state.
void DrawInfosOfThreeCameras(bool vectorised, bool flags, std::string &out) {
    // The function returns void because the ASSERT macros need a plain return, so the text goes
    // out through a parameter.
    ScenerySectionSource section;
    std::string error;
    ASSERT_TRUE(SampleScenery(section, error)) << error;
    // The queues, buffers and views are set up before the scenery is loaded and any view is used;
    // the cull programs are loaded for both cullers.
    eDmaInit();
    eInitRenderStageQueues();
    InitVRAM();
    SetScreenBuffers();
    epInitViews();
    eAllocateFrameMallocBuffers(256 * 1024, 0);
    Host::Vu::Cull::LoadCullPrograms();
    ChunkWriter w;
    WriteScenerySection(w, section);
    ArenaChunk chunk(w.Bytes());
    ASSERT_EQ(LoaderScenery(chunk.Chunk()), 1);
    ScenerySectionHeader *h = GetScenerySectionHeader(section.Section);
    ASSERT_NE(h, nullptr);

    View *view = View::GetView(EVIEW_PLAYER1);
    eRenderTarget *target = view->GetRenderTarget();
    ASSERT_NE(target, nullptr);
    // Copies by value, not pointers: the target and the platform info are overwritten in place
    // below and must be restored field for field.
    const eRenderTarget saved_target = *target;
    const eViewPlatInfo saved_info = *view->PlatInfo;
    Camera *saved_camera = view->pCamera;
    const int8_t saved_active = view->Active;
    const float saved_h = view->H;
    Camera camera;
    // The view now points at a local camera, so the old pointer has to be back before this
    // function returns.
    view->pCamera = &camera;
    view->Active = 1;
    view->H = 256.0f;
    target->Active = 1;
    target->ScissorW = 512, target->ScissorH = 448;
    target->AspectRatioX = 1.0f, target->AspectRatioY = 0.875f;
    CameraParams &key = camera.GetCurrentKey();
    key.NearZ = 1.0f, key.FarZ = 1001.0f, key.FieldOfView = 0x4000;

    struct Shot {
        const char *name;
        bVector3 eye, at;
    } shots[] = {
        {"behind the start, down the straight", {-30, 0, 3}, {80, 0, 0}},
        {"beside the lamps", {80, -40, 10}, {80, 12, 0}},
        {"far end, looking back", {400, 0, 3}, {0, 0, 0}},
    };
    std::ostringstream text;
    VectorizeCullingOn = vectorised ? 1 : 0;
    for (const Shot &s : shots) {
        // The order matters for each shot: the matrices of the view are computed from the camera
        // just set, and the culling then works with them. The buffer swap starts a new frame for
        // each shot.
        camera.SetCameraMatrix(LookAt(s.eye, s.at), 1.0f);
        eSwapFrameMallocBuffers();
        view->PlatInfo->CalculateViewMatricies(view, 0.0f, 0.0f, 0.0f);
        GrandSceneryCullInfo cull;
        cull.Init();
        cull.SetupSceneryCullInfo(view, 0);
        cull.DoCulling();
        const SceneryCullInfo &info = cull.SceneryCullInfos[0];
        text << s.name << ":\n";
        // The draw infos form one run from the first up to, but not including, the current write
        // position; equal pointers mean nothing was visible, and just the shot's name is written.
        for (const SceneryDrawInfo *d = info.pFirstDrawInfo; d < info.pCurrentDrawInfo; ++d) {
            // The instance is written as its index in the section and not as an address, which
            // would differ from run to run.
            const int instance = static_cast<int>(d->SceneryInst - h->pSceneryInstance.get());
            text << "  instance " << instance << " level " << d->GetModel()->LodLevel << " model " << std::hex
                 << d->GetModel()->GetNameHash();
            // The stream is still in hexadecimal from the model hash, so flags and state are
            // written that way too; the vertex-colour index is decimal again.
            if (flags)
                text << " flags " << d->SceneryInst->InstanceFlags << " state " << d->GetState() << std::dec
                     << " pca " << d->SceneryInst->PcaVertexColourIndexLOD0;
            // Going back to decimal here also covers the shorter form, so the next line's instance
            // and level are not written in hexadecimal.
            text << std::dec << (d->pMatrix ? " matrix" : " world") << "\n";
        }
    }
    // Back to the tree walk, so that a later test does not inherit the vectorised culler.
    VectorizeCullingOn = 0;
    *target = saved_target;
    *view->PlatInfo = saved_info;
    view->pCamera = saved_camera;
    view->Active = saved_active;
    view->H = saved_h;
    // The scenery is unloaded while its chunk's memory still exists.
    UnloaderScenery(chunk.Chunk());
    eFreeFrameMallocBuffers();
    out = text.str();
}

// Compares the whole text with the record at once, so an added, lost or reordered draw info fails
// as well as a changed one.
void ExpectRecord(const std::string &name, const std::string &text) {
    const std::string record_path = SourceDir() + "/tests/Lumivex/" + name;
    // Written again with TW_UPDATE_SCENES=1, as the pictures are.
    const char *update = std::getenv("TW_UPDATE_SCENES");
    // The unnamed stream is closed at the end of this statement, so the read below already sees
    // the new text. An update run therefore compares the text with itself.
    if (update && *update == '1')
        std::ofstream(record_path) << text;
    std::ifstream record(record_path);
    // A missing record fails the test, but the message carries the full text this run gave.
    ASSERT_TRUE(record.good()) << "no record " << record_path << "; this run gives:\n" << text;
    std::stringstream expected;
    expected << record.rdbuf();
    EXPECT_EQ(text, expected.str());
}

// The vectorised culler is recorded without flags and state, so its file holds instance, level,
// model and the kind of matrix.
TEST(VectorizedSampleTrack, DrawInfosOfThreeFixedCamerasMatchTheRecord) {
    std::string text;
    DrawInfosOfThreeCameras(true, false, text);
    ExpectRecord("VectorizedSampleTrack.txt", text);
}

// The tree walk: each draw info's model, level, instance flags, state and
// vertex-colour set.
TEST(SampleTrackDrawInfos, TheTreeWalkOfThreeFixedCamerasMatchesTheRecord) {
    // This run has a record of its own, as its lines are longer; the two cullers are not compared
    // with each other here.
    std::string text;
    DrawInfosOfThreeCameras(false, true, text);
    ExpectRecord("SceneryDrawInfos.txt", text);
}

} // namespace
