/*
 * Checks events that change how the picture looks, together with two that depend on who is racing.
 * The tests set up materials, a registered visual treatment, a race and players, fire an event
 * through FireAndRun, and read the values it changed. Materials, the flash, the treatment pointer
 * and the sound states are reached through globals, so tests put them back before the objects
 * behind them go away.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Support/GameFakes.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "generated/Events/ECameraPhotoFinish.hpp"
#include "generated/Events/ENISLightMaterial.hpp"
#include "generated/Events/ENISScreenFlash.hpp"
#include "generated/Events/ENISVisualLook.hpp"
#include "generated/Events/ETriggerMomentNIS.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/VisualTreatmentPlat.hpp"

namespace {

using namespace Fakes;

// The treatment registered as the single one; the flash's collection gives
// a pulse asked for with 0 its length.
struct Treatment : IVisualTreatmentPlat {
    // The vault must be loaded before the flash is created, because the flash takes its length
    // from that collection. The layout is 16 floats of 4 bytes for the matrix, so magnitude sits
    // at 64 and length at 68. The earlier treatment is remembered so that the destructor can
    // restore it.
    Treatment() {
        mVault = Load(std::string("vault flash\ntype float 4\ntype UMath::Matrix4 64") + Floats16() +
                          "\nclass visuallookeffect layout 80\nfield graph UMath::Matrix4 layout 0\n"
                          "field magnitude float layout 64\nfield length float layout 68\n"
                          "collection visuallookeffect camera_flash\nmagnitude 1\nlength 0.3\n",
                      mGC);
        delete CameraFlash;
        CameraFlash = new VisualLookEffect(kCameraFlashKey);
        mSaved = pVisualTreatmentPlat;
        pVisualTreatmentPlat = this;
    }
    ~Treatment() override {
        pVisualTreatmentPlat = mSaved;
        // The flash goes before the vault that holds its collection is unloaded.
        delete CameraFlash;
        CameraFlash = nullptr;
        Unload(mVault);
    }
    static std::string Floats16() {
        std::string s;
        for (int i = 0; i < 16; ++i)
            s += " f32";
        return s;
    }
    // The length of the last flash, 0 for none.
    float Pulse() const { return CameraFlash->PulseLength; }
    IVisualTreatmentPlat *mSaved = nullptr;
    CountingGC mGC;
    LoadedVault mVault;
};

class LookEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

// The last two fields end up as EnvmapMaxScale and EnvmapMinScale, in that order; the first two
// are the desaturation and bloom targets.
StaticBlob Look(float facing, float grazing) {
    return std::move(
        StaticBlob(ENISVisualLook::kEventID).Fl(0.5f).Fl(0.25f).Fl(0).I(0).Fl(facing).Fl(grazing));
}

TEST_F(LookEvents, VisualLookOverridesAndRestoresTheMaterial) {
    Treatment treatment;
    eLightMaterial silver(bStringHash("METPAINTSILVER"));
    silver.feData.EnvmapMaxScale = 0.8f;
    silver.feData.EnvmapMinScale = 0.3f;
    // The two scales are judged separately: 1.5 is taken, while 5 is refused and leaves the
    // minimum at 0.3.
    FireAndRun(Look(1.5f, 5.0f), {});
    EXPECT_EQ(treatment.DesaturationTarget, 0.5f);
    EXPECT_EQ(treatment.ColourBloomIntensityTarget, 0.25f);
    EXPECT_EQ(TweakLightMaterial, &silver);
    EXPECT_EQ(silver.feData.EnvmapMaxScale, 1.5f);
    EXPECT_EQ(silver.feData.EnvmapMinScale, 0.3f); // out of range: untouched
    FireAndRun(Look(1.0f, 0.5f), {});
    EXPECT_EQ(silver.feData.EnvmapMaxScale, 1.0f);
    EXPECT_EQ(silver.feData.EnvmapMinScale, 0.5f);
    // A -1 brings back the value saved before the first override, so two overrides in a row must
    // not replace the saved 0.8 with 1.5.
    FireAndRun(Look(-1.0f, -1.0f), {});
    EXPECT_EQ(silver.feData.EnvmapMaxScale, 0.8f); // the value before the first override
    EXPECT_EQ(silver.feData.EnvmapMinScale, 0.3f);
    // The global points at a local material and must be cleared before that goes out of scope.
    TweakLightMaterial = nullptr;
}

TEST_F(LookEvents, LightMaterialEditsTheDefaultMaterial) {
    // Fired first with no DEFAULT material created by the test, which must do no harm, then again
    // once it exists.
    FireAndRun(
        std::move(
            StaticBlob(ENISLightMaterial::kEventID).I(3).Fl(1).Fl(2).Fl(3).Fl(4).Fl(5).Fl(6).Fl(7).Fl(8)),
        {});
    eLightMaterial def(bStringHash("DEFAULT"));
    FireAndRun(
        std::move(
            StaticBlob(ENISLightMaterial::kEventID).I(3).Fl(1).Fl(2).Fl(3).Fl(4).Fl(5).Fl(6).Fl(7).Fl(8)),
        {});
    // Values 1 to 4 fill the minimum group and 5 to 8 the maximum group, so checking both ends of
    // each group shows the order.
    EXPECT_EQ(def.feData.EnvmapMinScale, 1.0f);
    EXPECT_EQ(def.feData.EnvmapMinB, 4.0f);
    EXPECT_EQ(def.feData.EnvmapMaxScale, 5.0f);
    EXPECT_EQ(def.feData.EnvmapMaxB, 8.0f);
}

TEST_F(LookEvents, PhotoFinishOnlyInATwoCarRace) {
    Treatment treatment;
    QivXSound sound;
    GRaceStatus race;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(race.AddSimablePlayer(nullptr), nullptr);
    PlayerEntity me(mLog, true, 0);
    // The pause state is set by hand so that the event's clearing of it can be seen.
    g_ActiveCtlStates = 1u << SNDSTATE_PAUSE;
    FireAndRun(StaticBlob(ECameraPhotoFinish::kEventID), {});
    EXPECT_EQ(treatment.Pulse(), 0.0f);
    race.ClearRacers();
    race.AddSimablePlayer(nullptr);
    race.AddSimablePlayer(nullptr);
    ASSERT_EQ(race.GetNumRacers(), 2);
    {
        // The second local player exists only inside this block, so the same two-car race is tried
        // with split screen and then without.
        PlayerEntity other(mLog, true, 1);
        FireAndRun(StaticBlob(ECameraPhotoFinish::kEventID), {});
        EXPECT_EQ(treatment.Pulse(), 0.0f); // split screen
    }
    FireAndRun(StaticBlob(ECameraPhotoFinish::kEventID), {});
    EXPECT_EQ(treatment.Pulse(), 0.3f); // asked with 0: the collection's length
    EXPECT_TRUE(sound.bPlayCameraSnapShot);
    EXPECT_FALSE(IsSoundControlStateActive(SNDSTATE_PAUSE));
    // A nonzero length is used as given, in place of the collection's 0.3.
    FireAndRun(std::move(StaticBlob(ENISScreenFlash::kEventID).Fl(0.4f)), {});
    EXPECT_EQ(treatment.Pulse(), 0.4f);
    g_ActiveCtlStates = 0;
}

struct NoCollisionCause : ICause {
    explicit NoCollisionCause(UCOM::Object *o) : ICause(o) {}
    void OnCausedCollision(const Sim::Collision::Info &, ISimable *, ISimable *) override {}
    void OnCausedExplosion(IExplosion *, ISimable *) override {}
};

TEST_F(LookEvents, MomentCreditsTheRacerThatCausedIt) {
    GRaceStatus race;
    Car ai(mLog);
    NoCollisionCause cause(&ai);
    GRacerInfo &racer = *race.AddSimablePlayer(&ai.mSimable);
    ASSERT_EQ(race.GetRacerInfo(&ai.mSimable), &racer);
    ModelObject prop(mLog);
    // The prop's cause handle leads to the AI car, and through it to the racer that gets the
    // credit.
    prop.mModel.mCause = cause.GetInstanceHandle();
    PlayerEntity me(mLog, true, 0);
    StaticBlob moment = std::move(StaticBlob(ETriggerMomentNIS::kEventID).U(0));
    FireAndRun(moment, ForModel(prop.Handle()));
    EXPECT_EQ(racer.mStats.mLocal.mNumRaceBreakersActivated, 1);
    {
        // With a second local player the same event adds nothing, so the count stays at 1.
        PlayerEntity second(mLog, true, 1);
        FireAndRun(moment, ForModel(prop.Handle()));
        EXPECT_EQ(racer.mStats.mLocal.mNumRaceBreakersActivated, 1);
    }
    // An empty cause handle leads to no racer, and the count must again stay as it was.
    prop.mModel.mCause = HCAUSE{};
    FireAndRun(moment, ForModel(prop.Handle()));
    EXPECT_EQ(racer.mStats.mLocal.mNumRaceBreakersActivated, 1);
}

} // namespace
