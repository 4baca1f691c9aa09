// The dynamic mixer: its tables and unit conversions, the preparation of
// compiled maps (sharing, expansion across states, output blocks), one
// frame's processing, the connection records and the facade.

#include "MixerSupport.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixTables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using namespace MixerTest;

namespace {

// Drives the mixer from small text maps: a Rig is built from the text, Install prepares it, and
// the tests then read the prepared arrays through Map() or an object's connection record through
// Record(). Processing tests write a record's inputs, run Frames(n) and read the outputs, since a
// changed input shows in the results once a frame has run. Per-state copy counts have to be set
// before Install, because preparation sizes its arrays from them. The sample-map tests at the end
// feed two map files from the source tree through the same path and judge the levels in decibels.
TEST(MixerTables, TheCommittedTablesHoldEveryListedValue) {
    // The listed values fit 32767 * cos(i * (pi / 2) / 511), rounded down: index 510 gives 100.7,
    // so 100, and index 256 gives 23134.2, so 23134. The quarter circle is therefore reached at
    // index 511, and index 512 is one more readable zero at the end.
    const int cosines[][2] = {{0, 32767},   {1, 32766}, {2, 32766}, {3, 32765},
                              {256, 23134}, {510, 100}, {512, 0}};
    for (const auto &c : cosines)
        EXPECT_EQ(g_nArrayCosTable[c[0]], c[1]) << c[0];
    // This table covers a single octave of gain in hundredths of a decibel, from 16384 at index 0
    // up to 32730 at index 601. Lower levels are reached by shifting these values right, so an
    // error here repeats in every octave below.
    EXPECT_EQ(g_dBToQ15XForm[0], 16384);
    EXPECT_EQ(g_dBToQ15XForm[600], 32692);
    EXPECT_EQ(g_dBToQ15XForm[601], 32730);
    // The inverse table is indexed by the fraction of a gain between one power of two and the
    // next, in 512 steps. Index 1 stands for 1 + 1/512, which is 1.69 hundredths of a decibel and
    // is listed as 1; index 511 gives 601.2 and is listed as 601.
    const int logs[][2] = {{0, 0}, {1, 1}, {2, 3}, {511, 601}};
    for (const auto &l : logs)
        EXPECT_EQ(g_Q15todBXForm[l[0]], l[1]) << l[0];
    // Every entry near the decibel formula the design gives.
    for (int i = 0; i < 602; ++i)
        EXPECT_NEAR(g_dBToQ15XForm[i], 16384.0 * std::pow(10.0, i / 2000.0), 3.0) << i;
    // The tolerance is just over 1 because the listed entries drop the fraction, which alone puts
    // them up to one unit under the formula.
    for (int m = 0; m < 512; ++m)
        EXPECT_NEAR(g_Q15todBXForm[m], 2000.0 * std::log10(1.0 + m / 512.0), 1.1) << m;
    // Semitone 6 is half an octave, so its factor is 2^(6/12), the square root of two. The cent
    // table holds the fine part in the same way, 2^(c/1200).
    EXPECT_FLOAT_EQ(g_fPitchSemitoneTable[6], std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(g_fPitchCentTable[50], std::pow(2.0f, 50.0f / 1200.0f));
}

TEST(MixerShapes, UnitsAndShapesGiveTheDesignsValues) {
    // Level 0 gives 32767, which is not a table value, as the last entry is 32730. Level -1 gives
    // entry 600, and -602 gives entry 601 shifted right once: 32730 >> 1 = 16365. A level of
    // -10000 is silence, an exact 0.
    struct {
        int h, q;
    } const levels[] = {{0, 32767}, {-602, 16365}, {-1, 32692}, {-10000, 0}};
    for (const auto &c : levels)
        EXPECT_EQ(JyxMixShape::GetQ15FromHundredthsdB(c.h), c.q) << c.h;
    // Ties the conversion to the table's index: for the first octave the entry is the level plus
    // 601, so -600 reads entry 1 and -1 reads entry 600.
    EXPECT_EQ(JyxMixShape::GetQ15FromHundredthsdB(-600), g_dBToQ15XForm[1]);
    // The way back is not an exact inverse. Level 0 becomes 32767, and 32767 comes back as -1, so
    // code that compares levels after a round trip has to allow for a hundredth of a decibel.
    struct {
        int q, h;
    } const gains[] = {{32767, -1}, {16384, -602}, {0, -10000}, {1, -8429}};
    for (const auto &c : gains)
        EXPECT_EQ(JyxMixShape::GetdBFromQ15(c.q), c.h) << c.q;
    EXPECT_FLOAT_EQ(JyxMixShape::GetPitchMultFromCents(1200), 2.0f);
    EXPECT_FLOAT_EQ(JyxMixShape::GetPitchMultFromCents(-1200), 0.5f);
    // 2450 cents are two whole octaves and 50 cents over, hence 4 times the fine factor for 50
    // cents. The case covers the split into octaves, semitones and cents beyond one octave.
    EXPECT_NEAR(JyxMixShape::GetPitchMultFromCents(2450), 4.0 * std::pow(2.0, 50.0 / 1200.0), 1e-5);
    // The integer multiplier has 12 fractional bits: 4096 is the unchanged pitch, an octave down
    // halves it to 2048 and an octave up doubles it to 8192.
    EXPECT_EQ(JyxMixShape::GetIntPitchMultFromCents(0), 4096);
    EXPECT_EQ(JyxMixShape::GetIntPitchMultFromCents(-1200), 2048);
    EXPECT_EQ(JyxMixShape::GetIntPitchMultFromCents(1200), 8192);
    // The last argument selects the unit of the result: false gives the gain on 0..32767, true
    // gives hundredths of a decibel.
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_UP_LINEAR, 12345, false), 12345);
    // In decibels a falling shape ends at the floor of -10000, while the rising one counts upwards
    // from 1 to 10000. Those ends equal the negated figures of the falling shape: at input 0 its
    // gain is 32767, which is -1, and at 32767 its gain is 0, which is -10000.
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, 32767, true), -10000);
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_UP_LINEAR, 32767, true), 10000);
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_UP_LINEAR, 0, true), 1);
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_DWN_EQPWR, 32767, true), -10000);
    // MAX_SHAPE_TYPES is one past the last shape, so it stands for a shape number that is out of
    // range. The result is 0 in both units, which in decibels means full level and not silence.
    for (bool db : {false, true})
        EXPECT_EQ(JyxMixShape::GetCurveOutput(MAX_SHAPE_TYPES, 1000, db), 0);
    // A squared shape doubles its single level and floors below -96 dB.
    int seen4800 = 0, seen4900 = 0;
    // The whole input range is scanned because the inputs that yield a given decibel figure are
    // not known beforehand. The limit lies between two neighbouring levels: -4800 doubles to -9600
    // and is kept, -4801 would double to -9602 and becomes -10000.
    for (int x = 0; x < 32768; ++x) {
        const int single = JyxMixShape::GetCurveOutput(SHAPE_DWN_EQPWR, x, true);
        const int squared = JyxMixShape::GetCurveOutput(SHAPE_DWN_EQPWR_SQ, x, true);
        if (single == -4800) {
            EXPECT_EQ(squared, -9600) << x;
            ++seen4800;
        }
        if (single <= -4801 && single >= -4900) {
            EXPECT_EQ(squared, -10000) << x;
            ++seen4900;
        }
    }
    // Guards against an empty test: if no input fell on either side of the limit, the checks
    // inside the loop would not have run at all. One hit in either group is enough to pass.
    EXPECT_GT(seen4800 + seen4900, 0);
    // The crossfade by angle: the start shape alone at 0 (scaled by 32767 >> 15),
    // nearly all end shape at a quarter.
    int d[2] = {0, 32767};
    // The start shape gets d[0] = 0 and yields 32767, the end shape gets d[1] = 32767 and yields
    // 0. At angle 0 the start shape is weighted by the cosine table's 32767, and 32767 * 32767 >>
    // 15 is 32766, so even an unmixed shape loses one unit.
    EXPECT_EQ(JyxMixShape::GetAzimShapeOutput(SHAPE_DWN_LINEAR, SHAPE_DWN_LINEAR, d, 0), 32766);
    // At 16383 the start shape's weight is almost gone and the end shape contributes 0. The limit
    // of 2 leaves room for the small weight that can remain.
    EXPECT_LE(JyxMixShape::GetAzimShapeOutput(SHAPE_DWN_LINEAR, SHAPE_DWN_LINEAR, d, 16383), 2);
    // Values outside their domains are limited to it.
    EXPECT_EQ(JyxMixShape::GetQ15FromHundredthsdB(500), 32767);
    // 40000 is treated as 32767 and so gives -1, and -7 is treated as 0 and gives the floor.
    // Without the limits such values would index outside the 512 or 602 table entries.
    EXPECT_EQ(JyxMixShape::GetdBFromQ15(40000), -1);
    EXPECT_EQ(JyxMixShape::GetdBFromQ15(-7), -10000);
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_UP_LINEAR, -5, false), 0);
    EXPECT_EQ(JyxMixShape::GetCurveOutput(SHAPE_UP_LINEAR, 99999, false), 32767);
    // A level near the lowest int spans millions of octaves, far more than a 32-bit value can be
    // shifted by, so it has to be caught before any shift is formed.
    EXPECT_EQ(JyxMixShape::GetQ15FromHundredthsdB(-0x7FFFFFFF), 0);
}

// Controls a and b agree in both input and shape, while c differs in its shape alone. Three
// controls therefore need two curves, and each curve is evaluated once a frame however many
// controls read it.
TEST(MixerPreparation, ControlsShareACurveOnlyForOneInputAndShape) {
    Rig rig(R"(map 0
states 1
state main
control a input SFX_Common.1 shape SHAPE_UP_LINEAR
control b input SFX_Common.1 shape SHAPE_UP_LINEAR
control c input SFX_Common.1 shape SHAPE_DWN_LINEAR
)");
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->m_nAssignedMixCtlProc, 3);
    EXPECT_EQ(map->m_CurveProcsAdded, 2);
    // Sharing is checked by address: equal pointers mean that a and b read one curve result, where
    // two equal but separate curves would also pass a comparison of values.
    EXPECT_EQ(map->m_pMixCtlProc[0].pudata->pstCurveData, map->m_pMixCtlProc[1].pudata->pstCurveData);
    EXPECT_NE(map->m_pMixCtlProc[0].pudata->pstCurveData, map->m_pMixCtlProc[2].pudata->pstCurveData);
    // One record for the object, with an input block; its input word is the curve's.
    Tarvel::DMixIO *common = rig.mixer.Record("SFX_Common");
    ASSERT_NE(common, nullptr);
    ASSERT_NE(common->m_pDMixInputBlock, nullptr);
    // The curve's input points straight into the record's input block, at word 1 for SFX_Common.1.
    // A value written through the record is thus seen by the next frame with no copying step, and
    // the block has to stay in place as long as the map uses it.
    EXPECT_EQ(map->m_pMixCtlProc[0].pudata->pstCurveData->pInputParam.get(), &common->m_pDMixInputBlock[1]);
}

// A reference that names another state, such as playercar:engine, stands for that control in each
// copy of the state. With 3 copies of state 2 and 4 of state 3, one written reference becomes 3
// scale entries or 4 channel inputs.
TEST(MixerPreparation, ReferencesToAnotherStateExpandToEachOfItsCopies) {
    Rig rig(R"(map 0
states 4
state main
control scaled input SFX_Common.1 shape SHAPE_UP_LINEAR scale playercar:engine
master out object SFXObj_FEHUD level 0 inputs SFXObj_FEHUD.1 SFXObj_FEHUD.2 aicar:engines presets VOL 1
state playercar
control engine input SFXCTL_Engine.0 shape SHAPE_UP_LINEAR
state aicar
sub engines limits -10000 0 inputs SFXCTL_Engine.1
)");
    // Set before Install, as the expansion happens while the map is prepared. The index is the
    // state's number, and 2 is the number under which the player car's state is read back below.
    rig.mixer.copies[2] = 3;
    rig.mixer.copies[3] = 4;
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    ASSERT_NE(map, nullptr);
    auto *record = map->m_pMixCtlProc[0].psdata->pstMixCtlParms;
    // The number of scale entries is held in the top byte of this word, which it shares with the
    // swing, hence the shift by 24. It is the expanded count and not the single reference in the
    // text.
    EXPECT_EQ(record->nUScaleCntSwing >> 24, 3u) << "three copies, three scale entries";
    // Each entry reads another copy's curve.
    const MixRefWord *scales = map->m_pMixCtlProc[0].pudata->ppScaleRatios;
    EXPECT_NE(scales[0], scales[1]);
    EXPECT_NE(scales[1], scales[2]);
    JyxMixMapState *main = map->GetState(0, 0);
    ASSERT_NE(main, nullptr);
    stMasterMixChProc *out = main->GetMasterMixChProc(0, 0);
    ASSERT_NE(out, nullptr);
    // The low 16 bits hold the input count. The two inputs of the object itself stay as they are,
    // and the one reference to aicar:engines adds four, which makes 6.
    EXPECT_EQ(out->pMixChData_S->NumInputs & 0xFFFF, 2 + 4);
    EXPECT_EQ(map->GetState(2, 0)->GetStateRefCount(), 3);
    // Further copies hang off the first one, so asking the map for copy 2 and asking copy 0 for
    // its copy 2 have to give the same object. Copy numbers run from 0 to 2, and number 3 yields
    // null.
    EXPECT_EQ(map->GetState(2, 2), map->GetState(2, 0)->GetMixMapProc(2));
    EXPECT_EQ(map->GetState(2, 3), nullptr);
}

TEST(MixerPreparation, ChannelsOfOneObjectShareAnOutputBlockAndCopiesReserveASpareSet) {
    Rig rig(R"(map 0
states 3
state playercar
master a object SFXOBJ_Skids level 0 presets VOL 4
master b object SFXOBJ_Skids level 0 presets VOL 5
master c object SFXOBJ_RollFX level 0 presets VOL 0
)");
    rig.mixer.copies[2] = 2;
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    ASSERT_NE(map, nullptr);
    // Channels a and b write to the same object, so there are two distinct objects and not three.
    // Each needs a block for both copies and for one spare set: 2 * (2 + 1) = 6.
    EXPECT_EQ(map->m_nTotalUniqueMasterChannels, 2 * (2 + 1));
    JyxMixMapState *first = map->GetState(2, 0);
    ASSERT_NE(first, nullptr);
    // The blocks are 16 words each and follow one another copy by copy. Counted in words from the
    // start of the array, copy 0 has Skids at 0 and RollFX at 16, copy 1 has them at 32 and 48,
    // and the spare set fills 64 to 95.
    int32_t *blocks[2][3];
    for (int copy = 0; copy < 2; ++copy)
        for (int e = 0; e < 3; ++e)
            blocks[copy][e] = first->GetMasterMixChProc(e, copy)->pMixChData_U->pOutputs;
    EXPECT_EQ(blocks[0][0], blocks[0][1]);
    EXPECT_EQ(blocks[0][2], blocks[0][1] + 16);
    EXPECT_EQ(blocks[1][0], blocks[0][2] + 16) << "the second copy takes the next two blocks";
    EXPECT_EQ(blocks[1][2], blocks[1][0] + 16);
    // The copies' records: one per object and copy, each with its block switched on.
    Tarvel::DMixIO *skids1 = rig.mixer.Record("SFXOBJ_Skids", 1);
    ASSERT_NE(skids1, nullptr);
    EXPECT_EQ(skids1->m_pDMixOutputBlock, blocks[1][0]);
    // Word 15 of a block is its switch and not an output: preparation sets it to 1, and the
    // remaining 15 words are left for outputs.
    EXPECT_EQ(skids1->m_pDMixOutputBlock[15], 1);
    // Two objects times two copies give 4 connected records. The spare set has no record of its
    // own.
    EXPECT_EQ(rig.mixer.connected.size(), 4u);
    // The spare set after the copies is never written.
    rig.mixer.Frames(1);
    // The spare set begins after 2 copies of 2 blocks, 4 * 16 = 64 words in, and is 32 words long.
    // Anything but zero there would mean that a channel writes past the last copy's blocks.
    const int32_t *spare = map->m_pMasterChannelOutputArrayBlock + 16 * 4;
    for (int w = 0; w < 32; ++w)
        EXPECT_EQ(spare[w], 0) << w;
}

// Event e has an attack and a release of 0 frames, and both are raised to 1. Event f shows that
// the rule depends on the envelope's kind, as an ADSR keeps its 0.
TEST(MixerPreparation, AnEnvelopeStageOfNoFramesIsPreparedAsOne) {
    Rig rig(R"(map 0
states 1
state main
event e AR trigger SFX_Common.1 attack 0 release 0
event f ADSR trigger SFX_Common.2 attack 0
)");
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->m_nAssignedEvtProc, 2);
    // The low 12 bits of the parameter word carry the stage's length in frames, and the mask
    // leaves out whatever the upper bits hold. For an AR envelope the attack is in the first of
    // these words and the release in nParam_02.
    EXPECT_EQ(map->m_pEvtMixCtlProc[0].pData_S->pMapParms->nParam_00 & 0xFFF, 1);
    EXPECT_EQ(map->m_pEvtMixCtlProc[0].pData_S->pMapParms->nParam_02 & 0xFFF, 1);
    EXPECT_EQ(map->m_pEvtMixCtlProc[1].pData_S->pMapParms->nParam_00 & 0xFFF, 0) << "only AR, ASR and ATR";
}

// One master channel of the front-end/HUD object at `level`, with the
// object's inputs 3 and 4 as its level inputs and a preset of `type`.
std::string Channel(int level, const char *type, const char *presets) {
    return std::string("map 0\nstates 1\nstate main\nmaster m object SFXObj_FEHUD level ") +
           std::to_string(level) + " inputs SFXObj_FEHUD.3 SFXObj_FEHUD.4 presets " + type + " " + presets +
           "\n";
}

TEST(MixerProcessing, MasterChannelsWriteTheirPresetsTypes) {
    // The level, the two inputs and the preset's own offset add up, and the type then turns the
    // sum into a raw value. -200 and -100 give DEPTH the gain for -300; PITCH is limited to
    // -4800..2400 cents, so 3000 becomes 2400; FREQ reads the sum as cents below 25000, so -1200
    // gives 12500. Silence is not part of the sum: -10000 and 500 make 0, not the gain for -9500.
    struct Case {
        int level;
        const char *type, *presets;
        int in3, in4;
        int slot, raw;
    } const cases[] = {
        {-600, "VOL", "1", 0, 0, 1, JyxMixShape::GetQ15FromHundredthsdB(-600)},
        {0, "VOL", "1", -10000, 500, 1, 0}, // a silent input silences whatever follows
        {0, "VOL", "1=-300", 0, 0, 1, JyxMixShape::GetQ15FromHundredthsdB(-300)},
        {3000, "PITCH", "2", 0, 0, 2, 2400},
        {-6000, "PITCH", "2", 0, 0, 2, static_cast<uint16_t>(-4800)},
        {0, "FREQ", "3", 0, 0, 3, 25000},
        {-1200, "FREQ", "3", 0, 0, 3, 12500},
        {-50, "AZIM", "0", 0, 0, 0, 0},
        {0, "DEPTH", "5", -200, -100, 5, JyxMixShape::GetQ15FromHundredthsdB(-300)},
    };
    for (const Case &c : cases) {
        // A new rig for each case, so that no input, switch or output of the case before is
        // carried along.
        Rig rig(Channel(c.level, c.type, c.presets));
        rig.Install();
        Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
        ASSERT_NE(hud, nullptr);
        hud->SetDMixInput(3, c.in3);
        hud->SetDMixInput(4, c.in4);
        rig.mixer.Frames(1);
        // Raw gives the stored 16 bits without a sign, so negative expectations are cast the same
        // way: a pitch of -4800 is compared as 60736.
        EXPECT_EQ(Mixer::Raw(hud, c.slot), c.raw) << c.level << " " << c.type;
        // Switched off, the slot holds the type's silence.
        hud->TurnOffMixOutput();
        rig.mixer.Frames(1);
        // The resting value differs by type: gain 0 for VOL and DEPTH, an unchanged pitch of 0
        // cents, the full 25000 for FREQ, and -10000, stored as 55536, for AZIM.
        const int silent = std::string(c.type) == "VOL" || std::string(c.type) == "DEPTH" ? 0
                           : std::string(c.type) == "PITCH"                               ? 0
                           : std::string(c.type) == "FREQ"                                ? 25000
                                                           : static_cast<uint16_t>(-10000);
        EXPECT_EQ(Mixer::Raw(hud, c.slot), silent) << c.type;
    }
}

TEST(MixerProcessing, SubChannelsLimitTheirSumAndControlsFollowTheirSwing) {
    Rig rig(R"(map 0
states 1
state main
sub s limits -1000 1000 inputs SFXObj_FEHUD.3 SFXObj_FEHUD.4
control down input SFXObj_FEHUD.5 shape SHAPE_UP_LINEAR swing -600
control up input SFXObj_FEHUD.5 shape SHAPE_UP_LINEAR swing 600
master m object SFXObj_FEHUD level 0 inputs s presets AZIM 0
)");
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
    ASSERT_NE(hud, nullptr);
    // The limit applies to the sum and not to each input: 1000 + 500 = 1500 becomes 1000, -2000 -
    // 500 = -2500 becomes -1000, and 300 - 100 = 200 passes unchanged.
    struct {
        int a, b, sum;
    } const sums[] = {{1000, 500, 1000}, {-2000, -500, -1000}, {300, -100, 200}};
    for (const auto &c : sums) {
        hud->SetDMixInput(3, c.a);
        hud->SetDMixInput(4, c.b);
        rig.mixer.Frames(1);
        EXPECT_EQ(map->m_pSubChProc[0].pMixChData_U->Output, c.sum) << c.a << " " << c.b;
    }
    // The input at full scale: the negative swing reaches 0 dB from -6 dB,
    // the positive one +6 dB from 0 dB.
    hud->SetDMixInput(5, 0);
    rig.mixer.Frames(1);
    // The tolerance of 2 hundredths allows for the rounding of the integer scaling, which need not
    // hit the ends of the swing exactly.
    EXPECT_NEAR(map->m_pMixCtlProc[0].pudata->CmpdBOut, -600, 2);
    EXPECT_NEAR(map->m_pMixCtlProc[1].pudata->CmpdBOut, 0, 2);
    hud->SetDMixInput(5, 32767);
    rig.mixer.Frames(1);
    EXPECT_NEAR(map->m_pMixCtlProc[0].pudata->CmpdBOut, 0, 2);
    EXPECT_NEAR(map->m_pMixCtlProc[1].pudata->CmpdBOut, 600, 2);
}

TEST(MixerProcessing, EnvelopesRunTheirStages) {
    Rig rig(R"(map 0
states 1
state main
event ar AR trigger SFXObj_FEHUD.1 attack 3 release 6
event again AR trigger SFXObj_FEHUD.2 attack 6 release 12 retrigger
event held ADSR trigger SFXObj_FEHUD.3 attack 2 decay 4 SHAPE_UP_LINEAR sustain 2 release 4 level 16000 hold
)");
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
    ASSERT_NE(hud, nullptr);
    // The events are stored in the order of the text: ar is 0, again is 1 and held is 2. The
    // references stay valid because the map's arrays are not rebuilt during the test.
    stEvtMixCtlUniqueData &ar = *map->m_pEvtMixCtlProc[0].pData_U, &again = *map->m_pEvtMixCtlProc[1].pData_U,
                          &held = *map->m_pEvtMixCtlProc[2].pData_U;
    // Triggered for one frame, an AR event still runs its whole attack and release.
    hud->SetDMixInput(1, 1);
    rig.mixer.Frames(1);
    hud->SetDMixInput(1, 0);
    // The largest value has to be collected while the frames run, because the output is back at 0
    // when the loop ends. The 12 frames cover the 3 of attack and the 6 of release with some to
    // spare.
    int peak = 0;
    for (int f = 0; f < 12; ++f) {
        rig.mixer.Frames(1);
        peak = ar.qoutput > peak ? ar.qoutput : peak;
    }
    EXPECT_EQ(peak, 32767);
    EXPECT_EQ(ar.eCurrentStage, eEnvelopeStage_Off);
    EXPECT_EQ(ar.qoutput, 0);
    // Retriggered in its release, it attacks again from where it stood.
    hud->SetDMixInput(2, 1);
    rig.mixer.Frames(1);
    hud->SetDMixInput(2, 0);
    while (again.eCurrentStage != eEnvelopeStage_Release)
        rig.mixer.Frames(1);
    // Four frames into a release of 12 the output lies between its ends. The two assertions after
    // this make sure of it, since from 0 or from full level a restart could not be told from a
    // continued attack.
    rig.mixer.Frames(4);
    const int standing = again.qoutput;
    ASSERT_GT(standing, 0);
    ASSERT_LT(standing, 32767);
    hud->SetDMixInput(2, 1);
    rig.mixer.Frames(1);
    EXPECT_EQ(again.eCurrentStage, eEnvelopeStage_Attack);
    // An attack that began again from 0 would fall below the value noted before the trigger. Not
    // falling is what keeps a retriggered sound from dropping out for a moment.
    EXPECT_GE(again.qoutput, standing);
    // With hold, an ADSR stays at its sustain level while triggered and
    // releases from it once the trigger drops.
    hud->SetDMixInput(3, 1);
    // Attack, decay and sustain together last 2 + 4 + 2 = 8 frames, so after 30 the envelope is
    // still in its sustain because of the hold and not because of its length.
    rig.mixer.Frames(30);
    EXPECT_EQ(held.eCurrentStage, eEnvelopeStage_Sustain);
    EXPECT_EQ(held.qoutput, 16000);
    hud->SetDMixInput(3, 0);
    rig.mixer.Frames(1);
    EXPECT_EQ(held.eCurrentStage, eEnvelopeStage_Release);
    EXPECT_LE(held.qoutput, 16000);
    // The release takes 4 frames, so 10 are enough to reach the off stage.
    rig.mixer.Frames(10);
    EXPECT_EQ(held.eCurrentStage, eEnvelopeStage_Off);
}

TEST(MixerProcessing, ThreeDControlsFollowTheCameraAndRestartTheirDoppler) {
    Rig rig(R"(map 0
states 3
state playercar
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance player azimuth player doppler 340 front 0-100 SHAPE_DWN_LINEAR right 0-100 SHAPE_DWN_LINEAR rear 0-100 SHAPE_DWN_LINEAR left 0-100 SHAPE_DWN_LINEAR
camera DMIX_JYX_INCAR_CAM distance none azimuth none front 0-10 SHAPE_DWN_LINEAR right 0-10 SHAPE_DWN_LINEAR rear 0-10 SHAPE_DWN_LINEAR left 0-10 SHAPE_DWN_LINEAR
master m object SFXOBJ_Skids level 0 inputs pos presets VOL 4@pos 0@pos:azimuth
)");
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    ASSERT_NE(map, nullptr);
    Tarvel::DMixIO *source = rig.mixer.Record("SFXCTL_3DCarPos");
    Tarvel::DMixIO *skids = rig.mixer.Record("SFXOBJ_Skids");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(skids, nullptr);
    st3DMixCtlProc &p = map->m_p3DMixCtlProc[0];
    // Inactive: silence.
    rig.mixer.Frames(1);
    EXPECT_EQ(p.p3DMixCtlData_U->dBRolloff, -10000);
    EXPECT_EQ(Mixer::Raw(skids, 4), 0);
    // Active at 50 m straight ahead: half way down the front's line.
    source->SetDMixInput(Tarvel::DIST_TO_PLAYER, 50.0f);
    source->SetDMixInput(Tarvel::AZIM_TO_PLAYER, 0);
    source->SetDMixInput(Tarvel::RELATIVE_PARMS, 1);
    rig.mixer.Frames(1);
    EXPECT_EQ(source->GetDMixInput(Tarvel::DIST_TO_PLAYER), 5000);
    EXPECT_NEAR(p.p3DMixCtlData_U->q15Rolloff, 16383, 2);
    // The tolerance is wider here than for the rolloff itself, because the value passes through
    // whole hundredths of a decibel on its way to the output. Near 16383 one such step is about 19
    // units, so 40 allows for two.
    EXPECT_NEAR(Mixer::Raw(skids, 4), 16383, 40);
    // Closing at 34 m/s: the Doppler goes up, a restart brings a target of 0 for a frame.
    source->SetDMixInput(Tarvel::VEL_DELTA_CAR, -34.0f);
    // The Doppler pitch moves towards its target by a part of the distance each frame, so it needs
    // several frames before it is clearly above zero.
    rig.mixer.Frames(10);
    const int rising = p.p3DMixCtlData_U->DopplerCents;
    EXPECT_GT(rising, 100);
    // The top bit asks for the restart and the lowest bit keeps the control active. The mixer
    // clears the top bit itself, so one request acts for one frame.
    source->SetDMixInput(Tarvel::RELATIVE_PARMS, static_cast<int>(0x80000001u));
    rig.mixer.Frames(1);
    // A fifth of the way to the target is covered per frame, with the step cut to an integer. With
    // a target of 0 and a pitch of 160, the step is -32 and the result 128, so a restart fades the
    // pitch and does not jump to 0.
    EXPECT_EQ(p.p3DMixCtlData_U->DopplerCents, rising + static_cast<int>((0 - rising) * 0.2f));
    EXPECT_EQ(source->GetDMixInput(Tarvel::RELATIVE_PARMS), 1) << "the restart flag is cleared";
    // A camera state with a block of its own takes it; one without falls back to state 0.
    EXPECT_EQ(rig.mixer.miCamState, -1);
    rig.mixer.SetCameraState(Tarvel::DMIX_JYX_INCAR_CAM);
    rig.mixer.Frames(1);
    // Bits 24 to 27 of the word name the camera state that the active parameter block was written
    // for. The in-car camera has its own block and shows 2; the jump camera has none in this map
    // and shows 0.
    EXPECT_EQ((p.p3DMixCtlData_S->pCurStateParams->n3DSTATEINFOID >> 24) & 0xF, 2u);
    rig.mixer.SetCameraState(Tarvel::DMIX_JYX_JUMP_CAM);
    rig.mixer.Frames(1);
    EXPECT_EQ((p.p3DMixCtlData_S->pCurStateParams->n3DSTATEINFOID >> 24) & 0xF, 0u);
    // Past both maxima: silence.
    source->SetDMixInput(Tarvel::DIST_TO_PLAYER, 150.0f);
    rig.mixer.Frames(1);
    EXPECT_EQ(p.p3DMixCtlData_U->q15Rolloff, 0);
}

TEST(MixerInterface, RecordsConvertTheirValuesAndTheFacadeIsSafeWithoutAMap) {
    int outputs[16] = {};
    // Two outputs share a word: output 0 in the lower half, output 1 in the upper. The casts to
    // uint16_t keep the sign bits of -1200 from spilling into the upper half and spoiling output
    // 1.
    outputs[0] = static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(1200)) << 16 |
                                  static_cast<uint16_t>(-1200));
    Tarvel::DMixIO io;
    io.SetDMixOutputPtr(outputs);
    EXPECT_EQ(io.GetDMixOutput(0, Tarvel::DMixIO::DMX_PITCH), 2048);
    EXPECT_EQ(io.GetDMixOutput(1, Tarvel::DMixIO::DMX_PITCH), 8192);
    // 5 is not a type that the record converts, and the answer is then 0 and not the raw stored
    // half.
    EXPECT_EQ(io.GetDMixOutput(1, static_cast<Tarvel::DMixIO::DMX_PRESET_TYPE>(5)), 0);
    int inputs[16] = {};
    Tarvel::DMix3DIO io3;
    io3.SetDMixInputPtr(inputs);
    // The calls go through a reference to the general record type, as callers hold it. Distances
    // are scaled to hundredths and cut, 12.345 to 1234, while an angle is cut without scaling,
    // 12.9 to 12.
    Tarvel::DMixIO &base = io3;
    base.SetDMixInput(Tarvel::DIST_TO_CAMERA, 12.345f);
    base.SetDMixInput(Tarvel::AZIM_TO_CAMERA, 12.9f);
    EXPECT_EQ(inputs[Tarvel::DIST_TO_CAMERA], 1234);
    EXPECT_EQ(inputs[Tarvel::AZIM_TO_CAMERA], 12);
    // The rest runs with no prepared map: a frame, two destructions in a row and a null map have
    // to pass without a crash and leave the map marked as not ready, so callers need no check of
    // their own.
    AudioTest::Rig audio;
    Mixer mixer;
    EXPECT_EQ(mixer.miCamState, -1);
    mixer.ProcessMixMap(0.016f);
    mixer.DestroyMap();
    mixer.DestroyMap();
    mixer.InitMap(nullptr);
    mixer.ProcessMixMap(0.016f);
    EXPECT_FALSE(mixer.mMixMaster->m_bMapReady);
}

} // namespace

namespace {

// Every output a registered object reads has a master channel in both
// sample maps: (type, preset kind, output).
TEST(MixerSampleMaps, BothMapsFeedEveryOutputTheObjectsRead) {
    struct Read {
        const char *type;
        int slot;
    } const reads[] = {
        {"SFXObj_FEHUD", 1}, // the common one-shots' level (QivXCommon)
        {"SFXObj_FEHUD", 2}, // the front end's one-shots' level (QivXFrontEnd)
        {"SFXObj_FEHUD", 3}, // the drift scores' one-shots
        {"SFX_Common", 0},   // the camera shot
        {"SFX_Common", 2},   // the UVES sweep
        {"SFX_Common", 3},   // pursuit-breaker start
        {"SFX_Common", 4},   // pursuit-breaker end
    };
    // The maps are read from the source tree. Without the variable the working directory is taken
    // as its root, and a file that can't be opened yields an empty text.
    const char *root = std::getenv("TW_SOURCE_DIR");
    for (const char *name : {"MAPOUTPUTCIRCUIT", "MAPOUTPUTTWOCIRC"}) {
        std::ifstream in(std::string(root ? root : ".") + "/data/sound/mixmaps/" + name + ".txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << name;
        Rig rig(text);
        rig.Install();
        ASSERT_NE(rig.mixer.Map(), nullptr) << name;
        rig.mixer.Frames(1);
        for (const Read &r : reads) {
            Tarvel::DMixIO *io = rig.mixer.Record(r.type);
            ASSERT_NE(io, nullptr) << name << ": " << r.type;
            // An output that no master channel writes stays 0, and so does a silent one. Non-zero
            // after a frame with untouched inputs therefore shows that the map feeds the slot.
            EXPECT_NE(io->GetDMixOutput(r.slot, Tarvel::DMixIO::DMX_VOL), 0)
                << name << ": " << r.type << " " << r.slot;
        }
    }
}

// The main state of the sample maps: the sound-effects option sets the
// one-shots' level through its curve, and pause lowers the game's effects
// (drift scores, the common object's) but not the menus'.
TEST(MixerSampleMaps, TheSoundEffectsOptionAndPauseShapeTheOneShots) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    // Turns an output gain into decibels relative to full scale: 16384 gives -6.02. A gain of 0
    // gives minus infinity, which fails a near comparison, so a silent output can't pass by
    // accident.
    auto dB = [](int q) { return 20.0 * std::log10(q / 32767.0); };
    for (const char *name : {"MAPOUTPUTCIRCUIT", "MAPOUTPUTTWOCIRC"}) {
        std::ifstream in(std::string(root ? root : ".") + "/data/sound/mixmaps/" + name + ".txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Rig rig(text);
        rig.Install();
        Tarvel::DMixIO *master = rig.mixer.Record("SFXCTL_MasterVol");
        Tarvel::DMixIO *hud = rig.mixer.Record("SFXObj_FEHUD");
        Tarvel::DMixIO *common = rig.mixer.Record("SFX_Common");
        ASSERT_NE(master, nullptr) << name;
        ASSERT_NE(hud, nullptr) << name;
        ASSERT_NE(common, nullptr) << name;
        // The master-volume controller's input for the option at 0.5 and the master at full.
        const float m =
            static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, 32767, false)) * 3.051851e-5f;
        // The input is a reduction and not a level: 0 means full volume and 32767 none. With m
        // close to 1, half the option gives about 16383, and the falling line turns that into a
        // gain of about 16384, or -602 hundredths.
        const int half = static_cast<int>((1.0f - 0.5f * m) * 32767.0f);
        const int want =
            JyxMixShape::GetdBFromQ15(JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, half, false));
        master->SetDMixInput(3, half);
        rig.mixer.Frames(1);
        for (int slot : {1, 2, 3}) {
            const int out = hud->GetDMixOutput(slot, Tarvel::DMixIO::DMX_VOL);
            EXPECT_NEAR(dB(out), want / 100.0, 0.2) << name << " output " << slot;
            EXPECT_NEAR(dB(out), -6.02, 0.2) << name << " output " << slot << ": half the option's gain";
        }
        EXPECT_NEAR(dB(common->GetDMixOutput(0, Tarvel::DMixIO::DMX_VOL)), want / 100.0, 0.2) << name;
        // Paused at the full option: the menus keep their level, the game's effects sink 12 dB.
        master->SetDMixInput(3, 0);
        master->SetDMixInput(6, 32767);
        rig.mixer.Frames(1);
        for (int slot : {1, 2})
            EXPECT_NEAR(dB(hud->GetDMixOutput(slot, Tarvel::DMixIO::DMX_VOL)), 0.0, 0.2)
                << name << " " << slot;
        EXPECT_NEAR(dB(hud->GetDMixOutput(3, Tarvel::DMixIO::DMX_VOL)), -12.0, 0.2) << name;
        for (int slot : {0, 2, 3, 4})
            EXPECT_NEAR(dB(common->GetDMixOutput(slot, Tarvel::DMixIO::DMX_VOL)), -12.0, 0.2)
                << name << " " << slot;
    }
}

// The player car state of both sample maps: the car effects' volume outputs
// at their levels (the road 12 dB and the wind noise 6 dB under, the weather
// wind at full), 12 dB lower in pause.
TEST(MixerSampleMaps, BothMapsCarryThePlayerCarsEffectsAtTheirLevelsAndDuckThemInPause) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    auto dB = [](int q) { return 20.0 * std::log10(q / 32767.0); };
    struct Out {
        const char *type;
        int slot;
        double level;
    } const outs[] = {
        {"SFXOBJ_Skids", 4, 0},       {"SFXOBJ_Skids", 17, 0},     {"SFXOBJ_RollFX", 2, -12},
        {"SFXOBJ_RollFX", 9, -12},    {"SFXOBJ_BodyFX", 3, 0},     {"SFXOBJ_WindNoise", 0, -6},
        {"SFXOBJ_WindWeather", 0, 0}, {"SFXOBJ_Drivetrain", 2, 0}, {"SFXOBJ_Drivetrain", 11, 0},
        {"SFXOBJ_Induction", 1, 0},   {"SFXOBJ_Induction", 2, 0},  {"CARSFX_Nitrous", 1, 0},
        {"CARSFX_Nitrous", 2, 0},     {"SFXOBJ_Sputter", 2, 0},
    };
    for (const char *name : {"MAPOUTPUTCIRCUIT", "MAPOUTPUTTWOCIRC"}) {
        std::ifstream in(std::string(root ? root : ".") + "/data/sound/mixmaps/" + name + ".txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Rig rig(text);
        rig.Install();
        Tarvel::DMixIO *master = rig.mixer.Record("SFXCTL_MasterVol");
        ASSERT_NE(master, nullptr) << name;
        // Both passes use the same rig, and the pause input is written each time, so the second
        // differs from the first by that input only.
        for (const bool paused : {false, true}) {
            master->SetDMixInput(6, paused ? 32767 : 0);
            rig.mixer.Frames(1);
            for (const Out &o : outs) {
                Tarvel::DMixIO *io = rig.mixer.Record(o.type);
                ASSERT_NE(io, nullptr) << name << ": " << o.type;
                const int v = io->GetDMixOutput(o.slot, Tarvel::DMixIO::DMX_VOL);
                // Stops before the logarithm if the output is silent, so that a missing channel is
                // reported as such and not as an infinite difference in level.
                ASSERT_GT(v, 0) << name << ": " << o.type << " " << o.slot;
                // The pause adds to an effect's own level: a RollFX output at -12 dB sinks to -24
                // dB, a gain of about 2067.
                EXPECT_NEAR(dB(v), o.level - (paused ? 12.0 : 0.0), 0.2)
                    << name << ": " << o.type << " " << o.slot << (paused ? " paused" : "");
            }
        }
    }
}

// The music state of the sample maps: each music option sets the levels of
// its own music outputs (front end: menu songs, hub, menu ambience; in game:
// race songs, composed music, race ambience) and leaves the other's.
TEST(MixerSampleMaps, EachMusicOptionSetsItsOwnMusicLevels) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    auto dB = [](int q) { return 20.0 * std::log10(q / 32767.0); };
    const float m =
        static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, 32767, false)) * 3.051851e-5f;
    // The same input as in the sound-effects test, about 16383 for an option at one half, so the
    // lowered outputs are expected near -6.02 dB.
    const int half = static_cast<int>((1.0f - 0.5f * m) * 32767.0f);
    const double halved =
        JyxMixShape::GetdBFromQ15(JyxMixShape::GetCurveOutput(SHAPE_DWN_LINEAR, half, false)) / 100.0;
    struct Case {
        int input;                // the master-volume controller's music input
        std::vector<int> lowered; // the music object's outputs it lowers
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5};
    for (const char *name : {"MAPOUTPUTCIRCUIT", "MAPOUTPUTTWOCIRC"}) {
        std::ifstream in(std::string(root ? root : ".") + "/data/sound/mixmaps/" + name + ".txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const Case &c : {Case{0, {0, 2, 4}}, Case{1, {1, 3, 5}}}) {
            SCOPED_TRACE(testing::Message() << name << " input " << c.input);
            // A new rig for each option, because the input lowered in one case would otherwise
            // still be lowered in the next.
            Rig rig(text);
            rig.Install();
            Tarvel::DMixIO *master = rig.mixer.Record("SFXCTL_MasterVol");
            Tarvel::DMixIO *music = rig.mixer.Record("SFXObj_Music");
            ASSERT_NE(master, nullptr);
            ASSERT_NE(music, nullptr);
            rig.mixer.Frames(1);
            // All six outputs are measured at full level first, so a later drop is known to come
            // from the option and not from the map's own levels.
            for (int slot : all)
                EXPECT_NEAR(dB(music->GetDMixOutput(slot, Tarvel::DMixIO::DMX_VOL)), 0.0, 0.2) << slot;
            master->SetDMixInput(c.input, half);
            rig.mixer.Frames(1);
            // Each output is checked and not just the lowered ones: the others have to stay at 0
            // dB, which shows that the two options do not reach into each other's music.
            for (int slot : all) {
                const bool lowered = std::find(c.lowered.begin(), c.lowered.end(), slot) != c.lowered.end();
                EXPECT_NEAR(dB(music->GetDMixOutput(slot, Tarvel::DMixIO::DMX_VOL)), lowered ? halved : 0.0,
                            0.2)
                    << slot;
            }
        }
    }
}

} // namespace
