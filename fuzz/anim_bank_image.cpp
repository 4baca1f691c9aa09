// Animation bank images of arbitrary bytes through the bank loader: an image
// that does not fit itself is refused untouched; one that links has every
// bank object checked, and every animation of a bank that passes is made an
// evaluator and asked for poses of the loaded skeleton at times inside,
// between and outside its frames, with and without a mask, into buffers of
// exactly one pose, for events through a full handler table, states, phases,
// velocities, pose-palette poses and state and phase searches, before
// everything is given back.
#include "Animation/AnimBanks.hpp"
#include "Animation/AnimEngineManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/FnEventChannel.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace QivGL4Anim;

namespace {

// A macro rather than a function, so that __LINE__ is the line of the failing check and not one
// line shared by them all.
#define Expect(ok) TwFuzzCheckAt((ok), "anim_bank_image", __LINE__)

// The skeleton loaded in Start and the channels and compounds of the bank seeds all carry this
// value, which ties those animations to the skeleton that is loaded.
constexpr uint16_t kCheckSum = 0x1234;
// Ask gives each pose kBones * 12 = 96 floats, so the places written by the seeds have to stay
// within 0 to 95. Lowering this means moving places such as 88 and 95 as well.
constexpr int kBones = 8;

// The static initialiser runs on the first input only. The skeleton and the provider are static
// too, so they stay registered for every later input instead of being loaded again each time.
void Start() {
    static bool started = [] {
        AnimTest::Start();
        bSetUserPutStringFunction(TwFuzzQuiet);
        // The skeleton the seeds' animations pose, and an image the seeds import from.
        static AnimTest::LoadedChunk skeleton(BCHUNK_QIVGL_SKELETONS,
                                              AnimTest::ChainSkeleton(kCheckSum, kBones),
                                              LoaderQivGLSkeletons, nullptr);
        // Exports the name that the seeds of TwFuzzSeeds import, so it has to be linked before any
        // of those images is loaded.
        ElfObject::Writer w;
        w.Define("provided", w.Put32(5));
        static AnimTest::Linked provider(w.Build());
        return true;
    }();
    (void)started;
}

// Uses none of its arguments, so one object can serve every filled slot of the handler table and
// the null user pointer does no harm.
struct Counter : EventHandler {
    int fired = 0;
    void HandleEvent(float, const Event &, void *) override { ++fired; }
};

// Passes on odd values of the first buffer entry, so the outcome of FindTime depends on the state
// decoded from the image. The states of the "state" seed begin with 9, 11 and 13, which all pass.
struct AnyState : StateTest {
    bool Pass(const State *state) const override { return state->mBuffer[0] & 1; }
};

// Puts one evaluator through every question at every time, so whatever it remembers from one call
// is still there at the next. The caller keeps ownership of fn and deletes it; poses is null when
// the image has no palette bank.
void Ask(FnAnim *fn, const PosePaletteBank *poses) {
    // The order matters as well as the values: time climbs to 1000, then falls far back. NaN comes
    // last; every ordered comparison with it is false, so a range test such as t < 0 or t > end
    // does not catch it.
    const float times[] = {-1.0f, 0.0f,    0.5f,  3.75f,
                           17.0f, 1000.0f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
    // Bones 1 and 6 of the eight are set, so a masked evaluation meets both chosen and skipped
    // bones.
    BoneMask mask{};
    mask.SetBone(1);
    mask.SetBone(6);
    Counter counter;
    EventHandler *handlers[kNumEventHandlers];
    for (EventHandler *&h : handlers)
        h = &counter;
    // One empty slot among the filled ones makes event dispatch meet a missing handler.
    handlers[2] = nullptr;
    AnyState test;
    for (bool fps : {false, true}) {
        fn->UseFPS(fps);
        float length = 0;
        fn->GetLength(length);
        float previous = 0.0f;
        for (float t : times) {
            // A heap block of exactly 96 floats lets a memory checker catch a write one float past
            // the pose. The parentheses zero it, so floats that an evaluator leaves alone still
            // have a defined value.
            std::unique_ptr<float[]> pose(new float[kBones * 12]());
            fn->EvalSQT(t, pose.get(), nullptr);
            fn->EvalSQT(t, pose.get(), &mask);
            // The earlier time is one unit back, except at -1e9, where neighbouring floats are 64
            // apart: subtracting 1 rounds back to the same number and both times are equal.
            fn->Eval(t - 1.0f, t, pose.get());
            fn->EvalWeights(t, pose.get());
            fn->EvalPose(t, poses, pose.get());
            float velocity[2];
            fn->EvalVel2D(t, velocity);
            PhaseValue phase{0};
            fn->EvalPhase(t, phase);
            fn->GetPhaseChan();
            // Each call covers the step from the last time asked, so the intervals also run
            // backwards: 0 to -1 on the first step and 1000 to -1e9 later. The last one ends in
            // NaN.
            fn->EvalEvent(previous, t, handlers, nullptr);
            previous = t;
            State state{};
            fn->EvalState(t, &state);
            float found = 0;
            fn->FindTime(test, t, found);
            fn->FindMatchTime(MatchPhaseInput{t, 0.5f, 10.0f}, found);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Inputs over 262144 bytes are skipped, which bounds the time and memory of one run.
    if (size > (256u << 10))
        return 0;
    Start();
    // Taken before anything is loaded, because the last check compares against this number and not
    // against zero.
    const int inBank = InBankEvaluators::Count();
    // Linking works on the image in place, so this copy stays as the reference for the comparison
    // after a refusal.
    std::vector<uint8_t> bytes(data, data + size);
    AnimTest::ArenaImage image(bytes);
    QivGL4::DynamicLoader *loader = new QivGL4::DynamicLoader(image.Data(), image.Size(), nullptr);
    Expect(loader != nullptr);
    if (!loader->IsResolved()) {
        // Refused: left as it was, on no list.
        Expect(loader->GetError() != nullptr);
        // The size test goes first because an empty vector may give a null pointer, which memcmp
        // must not be handed even for a length of zero.
        Expect(size == 0 || std::memcmp(image.Data(), bytes.data(), size) == 0);
        Expect(QivGL4::DynamicLoader::FindImageOf(image.Data()) == nullptr);
    } else {
        const ImageSpan span(image.Data(), image.Size());
        int index = 0;
        void *at = nullptr;
        // Pose animations are asked for poses of the image's first palette bank.
        const PosePaletteBank *poses = nullptr;
        if (loader->GetNextAddr(QivGL4::DynamicLoader::PosePaletteBankType, index, at))
            poses = static_cast<const PosePaletteBank *>(at);
        // GetNextAddr keeps its position in index, so each walk over another type has to begin
        // again from 0.
        index = 0;
        while (loader->GetNextAddr(QivGL4::DynamicLoader::AnimBankType, index, at)) {
            // Must come before the cast and any bank method, since they rely on offsets and counts
            // that are still arbitrary bytes here. A failed bank does not end the walk; later ones
            // are still tried.
            if (!AnimBank::Check(at, span, nullptr))
                continue;
            AnimBank *bank = static_cast<AnimBank *>(at);
            for (int i = 0; i < bank->GetNumAnims(); ++i) {
                // Arbitrary images can hold duplicate or unordered names, so the lookup need not
                // come back to i. Only the lower bound of the result, -1 for not found, is
                // required.
                Expect(bank->GetAnimIndex(bank->GetAnimName(i)) >= -1);
                // Null is an accepted answer for a record that cannot be made into an evaluator.
                // One that is made goes back through DeleteFnAnim, not plain delete.
                if (FnAnim *fn = bank->NewFnAnim(i)) {
                    Ask(fn, poses);
                    MemoryPoolManager::DeleteFnAnim(fn);
                }
                // Any record through the factory, as a compound's channels are made.
                if (FnAnim *fn = MemoryPoolManager::NewFnAnim(bank->GetAnim(i))) {
                    Ask(fn, poses);
                    MemoryPoolManager::DeleteFnAnim(fn);
                }
            }
        }
        index = 0;
        while (loader->GetNextAddr(QivGL4::DynamicLoader::SkeletonType, index, at))
            Skeleton::Check(at, span, nullptr);
    }
    // The loader goes before the image, which is destroyed only when the function returns, so the
    // loader never outlives the memory it refers to.
    delete loader;
    Expect(QivGL4::DynamicLoader::FindImageOf(image.Data()) == nullptr);
    Expect(InBankEvaluators::Count() == inBank);
    return 0;
}

namespace {

// Each row holds dofs values, which must equal the number of places times the floats per place:
// three quaternion places need 12. With key times, give one fewer than frames, as in 4 rows with
// keys 3, 7 and 11. Frame 2, dof 1 gets sin(0.9), about 0.78.
AnimChannel::Channel Channel(uint16_t type, int bits, std::vector<uint16_t> places, int frames, int dofs,
                             std::vector<uint16_t> keys = {}) {
    AnimChannel::Channel c;
    c.name = "fuzz";
    c.type = type;
    c.checkSum = kCheckSum;
    c.bits = bits;
    c.places = std::move(places);
    c.keyTimes = std::move(keys);
    for (int f = 0; f < frames; ++f) {
        std::vector<float> v;
        for (int d = 0; d < dofs; ++d)
            v.push_back(std::sin(0.3f * static_cast<float>(f + d)));
        c.values.push_back(v);
    }
    return c;
}

// A bank of every other kind, on the same skeleton: binned, fast and
// single-axis rotations, binned floats, stateless rotations with their
// linked floats, a raw pose, raw and sound events, a state, a phase, a raw
// linear curve and a pose animation with its palette bank, each alone and
// all in one compound.
std::vector<uint8_t> EveryKind() {
    ElfObject::Writer w;
    std::vector<std::pair<std::string, uint32_t>> anims;
    auto rotations = [](uint16_t type, int keys, std::vector<uint8_t> bones) {
        AnimChannel::Channel c;
        c.name = "fuzz";
        c.type = type;
        c.checkSum = kCheckSum;
        c.bones = std::move(bones);
        for (int k = 0; k < keys; ++k) {
            std::vector<float> v;
            for (size_t b = 0; b < c.bones.size(); ++b) {
                const float h = 0.1f * static_cast<float>(k) * static_cast<float>(b + 1);
                // The axis (0.6, 0.8, 0) has length 1, so every quaternion is a unit one. Key 2 of
                // the second bone has h = 0.4 and gives about (0.234, 0.312, 0, 0.921).
                v.insert(v.end(), {0.6f * std::sin(h), 0.8f * std::sin(h), 0.0f, std::cos(h)});
            }
            c.values.push_back(v);
        }
        // Bone 7 is in none of the animated lists, so it is held constant without being driven
        // twice. The single-axis kind takes its fixed parts through const0 and const1 instead.
        if (type != AnimChannel::DeltaSingleQ) {
            c.constBones = {7};
            c.constValues = {{0.0f, 0.0f, 0.6f, 0.8f}};
        }
        return c;
    };
    anims.push_back({"deltaq", AnimChannel::Write(w, rotations(AnimChannel::DeltaQ, 9, {0, 2}))});
    anims.push_back({"fast", AnimChannel::Write(w, rotations(AnimChannel::DeltaQFast, 9, {0, 1, 3}))});
    AnimChannel::Channel single = rotations(AnimChannel::DeltaSingleQ, 7, {1, 4});
    single.axes = {1, 2};
    single.const0 = {0.3f, 0.0f};
    single.const1 = {-0.2f, 0.1f};
    // Replaces the four floats per bone made by rotations with one per bone, so each row shrinks
    // from 8 values to 2; row 6 is 0.9 and -0.6.
    for (size_t k = 0; k < single.values.size(); ++k)
        single.values[k] = {0.15f * static_cast<float>(k), -0.1f * static_cast<float>(k)};
    anims.push_back({"single", AnimChannel::Write(w, single)});
    AnimChannel::Channel f1 = Channel(AnimChannel::DeltaF1, 16, {9, 10}, 10, 2);
    anims.push_back({"f1", AnimChannel::Write(w, f1)});
    AnimChannel::Channel f3 =
        Channel(AnimChannel::DeltaF3, 16, {32}, 10, 3, {2, 4, 6, 8, 10, 12, 14, 16, 18});
    anims.push_back({"f3", AnimChannel::Write(w, f3)});
    AnimChannel::Channel sf3 = Channel(AnimChannel::StatelessF3, 16, {8, 44}, 4, 6, {3, 6, 9});
    sf3.constPlaces = {20};
    sf3.constValues = {{1, 2, 3}};
    // Written before the rotations below, which need its position for linkedF3.
    const uint32_t linked = AnimChannel::Write(w, sf3);
    anims.push_back({"sf3", linked});
    AnimChannel::Channel sq = rotations(AnimChannel::StatelessQ, 4, {1, 2});
    sq.keyTimes = {3, 6, 9};
    sq.linkedF3 = linked;
    sq.fps = 30;
    anims.push_back({"sq", AnimChannel::Write(w, sq)});
    AnimChannel::Channel raw;
    raw.name = "fuzz";
    raw.type = AnimChannel::RawPose;
    raw.checkSum = kCheckSum;
    raw.signature = {{0, 2}, {1}, {}, {2}};
    for (int f = 0; f < 3; ++f)
        raw.values.push_back({0, 0, 0, 1, 0, 0.9f, 0, 90.0f * static_cast<float>(f), 0, 0, 0, 0.1f, 0});
    anims.push_back({"raw", AnimChannel::Write(w, raw)});
    AnimChannel::Channel events;
    events.name = "fuzz";
    events.type = AnimChannel::RawEvent;
    events.checkSum = kCheckSum;
    events.events = {{1, 1.0f, 0, 0}, {2, 2.0f, 0, 0}, {255, 3.0f, 0.5f, 1}};
    anims.push_back({"events", AnimChannel::Write(w, events)});
    anims.push_back(
        {"ruri", AnimChannel::WriteRuriEvents(w, kCheckSum, {{5, 0x1234, {10, 0}, {3, 7}}},
                                              {{0, 1.0f, {0x5D, 0x01}}, {0, 2.5f, {0x12, 0x34}}})});
    anims.push_back(
        {"state", AnimChannel::WriteRawState(w, kCheckSum, 10, {0x6000 | 40, 0x0800 | 3}, 8,
                                             {{0.0f, {9, 1}}, {4.0f, {11, 2}}, {7.0f, {13, 3}}})});
    anims.push_back(
        {"phase", AnimChannel::WritePhase(w, kCheckSum, 31, 2, 2, {4, 6},
                                          {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 255})});
    // Place 95 is the last float of a 96-float pose, so writing one too far leaves the buffer in
    // Ask.
    anims.push_back({"linear", AnimChannel::Write(w, Channel(AnimChannel::RawLinear, 16, {9, 95}, 3, 2))});
    AnimChannel::PosePalette palette;
    palette.dofs = {16, 20};
    palette.numQs = 1;
    palette.numTs = 1;
    palette.poses = {{0, 0, 0, 1, 1, 2, 3, 0}, {0, 0.7071068f, 0, 0.7071068f, 3, 2, 1, 0}};
    AnimChannel::WritePosePaletteBank(w, "poses", kCheckSum, {palette});
    anims.push_back({"pose", AnimChannel::WritePoseAnim(w, kCheckSum, 0, {0, 1, 0}, {0, 4, 9})});
    // Collected before "all" is added, so the compound does not contain itself.
    std::vector<uint32_t> all;
    for (const auto &a : anims)
        all.push_back(a.second);
    anims.push_back({"all", AnimTest::WriteCompound(w, kCheckSum, all, 10)});
    // Pairs sort by name first. Until here the order was that of writing, in which linked records
    // had to come first; the bank receives its entries by name, like the hand-ordered list in
    // TwFuzzSeeds.
    std::sort(anims.begin(), anims.end());
    AnimTest::WriteBank(w, "every", anims);
    return w.Build();
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (int bits : {16, 8, 4}) {
        ElfObject::Writer w;
        const uint32_t quat =
            AnimChannel::Write(w, Channel(AnimChannel::DeltaQuat, bits, {4, 16, 88}, 12, 12));
        const uint32_t lerp = AnimChannel::Write(w, Channel(AnimChannel::DeltaLerp, bits, {8, 9, 10}, 12, 3));
        const uint32_t keyq =
            AnimChannel::Write(w, Channel(AnimChannel::KeyQuat, bits, {28}, 4, 4, {3, 7, 11}));
        const uint32_t keyl =
            AnimChannel::Write(w, Channel(AnimChannel::KeyLerp, bits, {20, 21}, 3, 2, {5, 9}));
        const uint32_t fps = AnimTest::WriteFpsAttributes(w, 30);
        const uint32_t inner = AnimTest::WriteCompound(w, kCheckSum, {keyq, keyl}, 12);
        // Nests one compound inside another, so making and deleting this evaluator has to recurse.
        // The inner one is also a bank entry of its own and is reached by both routes.
        const uint32_t clip = AnimTest::WriteCompound(w, kCheckSum, {quat, lerp, inner}, 12, fps);
        w.Import(w.Put32(0), "provided");
        AnimTest::WriteBank(w, "seed", {{"clip", clip}, {"inner", inner}, {"quat", quat}});
        const std::vector<uint8_t> image = w.Build();
        add(image.data(), image.size());
    }
    const std::vector<uint8_t> every = EveryKind();
    add(every.data(), every.size());
    // Holds no bank, so this seed leads the fuzzer to the skeleton walk alone.
    const std::vector<uint8_t> skeleton = AnimTest::ChainSkeleton(7, 4, "seed");
    add(skeleton.data(), skeleton.size());
}
