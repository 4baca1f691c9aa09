// Scenery drawing hands an instance's vertex-colour set to the strips: the
// set of the chosen model's level with the solid's PCA weights, none for a
// level without a set or a solid without weights; and the solid loader
// refuses weights whose tables are shorter than their counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/RenderDataSupport.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "Support/ArenaChunk.hpp"
#include "World/Scenery.hpp"
#include "World/WorldModel.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

using namespace RenderData;

PcaWeightsSource Weights() {
    PcaWeightsSource pca;
    pca.NumFrames = 3;
    pca.NumChannels = 3;
    pca.NumWeightsPerFrame = 4;
    pca.Mean = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    pca.Frames = {0.5f, 0.25f, 0.125f, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return pca;
}

struct SceneryPca : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        eInitAlphaLists();
        TexturePackSource pack;
        pack.Name = "PCAPACK";
        pack.Filename = "PCAPACK.BIN";
        pack.Textures.push_back(Texture32("PCA_WALL", 16, 16, 1));
        pack.Textures.push_back(Texture32("PCA_PLAIN", 16, 16, 2));
        textures = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(textures->Load());
        SolidListSource list;
        list.Solids.push_back(Solid("PCA_WALL_MODEL", {bStringHash("PCA_WALL")}));
        list.Solids.back().Pca = Weights();
        list.Solids.push_back(Solid("PCA_PLAIN_MODEL", {bStringHash("PCA_PLAIN")}));
        solids = std::make_unique<Bundle>(SolidBytes(list));
        ASSERT_TRUE(solids->Load());
        eSolid *wall = eFindSolid(bStringHash("PCA_WALL_MODEL"));
        ASSERT_NE(wall, nullptr);
        weights = wall->PcaWeights.get();
        ASSERT_NE(weights, nullptr);

        eAllocateFrameMallocBuffers(256 * 1024, 0);
        view = View::GetView(EVIEW_PLAYER1);
        saved_camera = view->pCamera;
        saved_h = view->H;
        saved_info = *view->PlatInfo;
        view->pCamera = &camera;
        view->H = 4000.0f;
        // Clip tests against the identity: the unit cube is the view.
        view->PlatInfo->WorldClipGBMatrix = nullptr;
        camera.GetCurrentKey().Position = bVector3(-0.9f, 0, 0);
        camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
        target = eGetRenderTarget(TARGET_PLAYER1);
        saved_target = *target;
        target->ID = TARGET_PLAYER1;
        eSetCurrentRenderTarget(target);
    }
    void TearDown() override {
        if (chunk)
            UnloaderScenery(chunk);
        view->pCamera = saved_camera;
        view->H = saved_h;
        *view->PlatInfo = saved_info;
        *target = saved_target;
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        eInitAlphaLists();
        eFreeFrameMallocBuffers();
        solids.reset();
        textures.reset();
    }
    // Loads a section of one wall and one plain info, an instance of each
    // kind given, and draws it into the player view.
    void Draw(const std::vector<SceneryInstanceSource> &instances) {
        Load(instances);
        GrandSceneryCullInfo cull;
        cull.Init();
        cull.SetupSceneryCullInfo(view, 0);
        cull.DoCulling();
        ASSERT_EQ(cull.SceneryCullInfos[0].pCurrentDrawInfo - cull.SceneryCullInfos[0].pFirstDrawInfo,
                  static_cast<long>(instances.size()));
        cull.StuffScenery(view, 0);
    }
    void Load(const std::vector<SceneryInstanceSource> &instances) {
        ScenerySectionSource s;
        SceneryInfoSource wall, plain;
        wall.Name = "wall";
        plain.Name = "plain";
        for (int l = 0; l < 4; ++l) {
            wall.Models[l] = bStringHash("PCA_WALL_MODEL");
            plain.Models[l] = bStringHash("PCA_PLAIN_MODEL");
        }
        wall.Radius = plain.Radius = 0.1f;
        s.Infos = {wall, plain};
        s.Instances = instances;
        for (size_t i = 0; i < s.Instances.size(); ++i) {
            SceneryInstanceSource &in = s.Instances[i];
            in.Position[0] = 0.1f * static_cast<float>(i);
            in.HalfSize[0] = in.HalfSize[1] = in.HalfSize[2] = 0.05f;
        }
        ChunkWriter w;
        WriteScenerySection(w, s);
        loaded = std::make_unique<ArenaChunk>(w.Bytes());
        chunk = loaded->Chunk();
        ASSERT_EQ(LoaderScenery(chunk), 1);
    }
    // The vertex-colour data the strips of a texture were given, in order.
    std::vector<const ePcaBlendData *> PcaSets(const char *texture) {
        std::vector<const ePcaBlendData *> out;
        TextureInfo *info = GetTextureInfo(bStringHash(texture), 0, 0);
        eActiveTexture *at = info ? info->GetPlatInfo()->pActiveTexture.get() : nullptr;
        eDmaDataList *list = at ? at->pDmaDataList[TARGET_PLAYER1] : nullptr;
        for (eDmaData *n = list ? list->Head : nullptr; n; n = n->Next)
            if (n->Type == EDMA_SET_PCA_BLEND_DATA)
                out.push_back(static_cast<const ePcaBlendData *>(n->pData));
        return out;
    }
    static SceneryInstanceSource Instance(int info, int16_t level0) {
        SceneryInstanceSource in;
        in.Info = info;
        in.Pca[0] = level0;
        return in;
    }

    std::unique_ptr<Bundle> textures, solids;
    std::unique_ptr<ArenaChunk> loaded;
    bChunk *chunk = nullptr;
    const ePcaWeights *weights = nullptr;
    View *view = nullptr;
    Camera camera;
    Camera *saved_camera = nullptr;
    float saved_h = 0;
    eViewPlatInfo saved_info{};
    eRenderTarget *target = nullptr;
    eRenderTarget saved_target{};
};

TEST_F(SceneryPca, TheInstancesSetOfItsLevelGoesWithTheSolidsWeights) {
    SceneryInstanceSource later = Instance(0, -1);
    later.Pca[1] = 1; // another level's set: not the drawn level's
    Draw({Instance(0, 2), later, Instance(0, 0), Instance(1, 1)});
    const std::vector<const ePcaBlendData *> wall = PcaSets("PCA_WALL");
    // Sets 2 and 0; the instance without a set for level 0 adds none.
    ASSERT_EQ(wall.size(), 2u);
    EXPECT_EQ(wall[0]->CurrFrame, 2);
    EXPECT_EQ(wall[0]->PcaWeights, weights);
    EXPECT_EQ(wall[1]->CurrFrame, 0);
    EXPECT_EQ(wall[1]->PcaWeights, weights);
    // A solid without weights draws without vertex colours, set or not.
    EXPECT_TRUE(PcaSets("PCA_PLAIN").empty());
}

// A world model standing for a scenery instance draws with the instance's
// set for the level it draws; one given data of its own draws with that.
TEST_F(SceneryPca, AWorldModelDrawsWithItsInstancesSet) {
    InitWorldModels();
    SceneryInstanceSource in = Instance(0, -1);
    in.Pca[1] = 3; // level 0 takes level 1's set when it has none
    Load({in});
    bMatrix4 at{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    auto *model = new WorldModel(bStringHash("PCA_WALL_MODEL"), &at, false, false);
    ASSERT_NE(model, nullptr);
    model->SetScenerySection(static_cast<int16_t>(101));
    model->SetSceneryInstance(0);
    ASSERT_TRUE(model->RetrieveVertPcaIndicesFromInstance());
    model->Render(view, 0);
    std::vector<const ePcaBlendData *> sets = PcaSets("PCA_WALL");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->CurrFrame, 3);
    EXPECT_EQ(sets[0]->PcaWeights, weights);
    ePcaBlendData own{1, const_cast<ePcaWeights *>(weights)};
    model->SetUCapPcaBlendData(&own);
    model->Render(view, 0);
    sets = PcaSets("PCA_WALL");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1], &own);
    delete model;
}

TEST_F(SceneryPca, NoSetsWhenFrameMemoryIsUsedUp) {
    eModel *model = eFindSolid(bStringHash("PCA_WALL_MODEL")) ? new eModel() : nullptr;
    ASSERT_NE(model, nullptr);
    model->Init(bStringHash("PCA_WALL_MODEL"));
    ePcaBlendData *set = FramePcaBlendData(model, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->CurrFrame, 1);
    EXPECT_EQ(FramePcaBlendData(model, -1), nullptr);
    while (FrameMalloc(16))
        ;
    EXPECT_EQ(FramePcaBlendData(model, 1), nullptr);
    model->UnInit();
    delete model;
}

// Weights whose mean or frame table is shorter than the record's counts
// would be read past their chunk when drawn: the solid is refused.
TEST(SolidPcaWeights, ShortTablesAreRefused) {
    StartRenderer();
    struct Case {
        const char *what;
        void (*cut)(PcaWeightsSource &);
    } cases[] = {
        {"mean", [](PcaWeightsSource &p) { p.Mean.resize(8); }},
        {"frames", [](PcaWeightsSource &p) { p.Frames.resize(11); }},
        {"weights per frame", [](PcaWeightsSource &p) { p.NumWeightsPerFrame = 5; }},
    };
    for (const Case &c : cases) {
        SolidListSource list;
        list.Solids.push_back(Solid("PCA_CUT_MODEL", {}));
        PcaWeightsSource pca = Weights();
        c.cut(pca);
        list.Solids.back().Pca = pca;
        Printed printed;
        Bundle bundle(SolidBytes(list));
        bundle.Load();
        EXPECT_EQ(eFindSolid(bStringHash("PCA_CUT_MODEL")), nullptr) << c.what;
        EXPECT_EQ(printed.Count("table is shorter than its counts"), 1) << c.what << ": " << printed.Text();
    }
}

} // namespace
