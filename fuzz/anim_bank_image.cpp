// Animation bank images of arbitrary bytes through the bank loader: an image
// that does not fit itself is refused untouched; one that links has every
// bank object checked, and every animation of a bank that passes is made an
// evaluator and asked for poses of the loaded skeleton at times inside,
// between and outside its frames, with and without a mask, into buffers of
// exactly one pose, before everything is given back.
#include "Animation/AnimBanks.hpp"
#include "Animation/AnimEngineManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace QivGL4Anim;

namespace {

#define Expect(ok) TwFuzzCheckAt((ok), "anim_bank_image", __LINE__)

constexpr uint16_t kCheckSum = 0x1234;
constexpr int kBones = 8;

void Start() {
    static bool started = [] {
        AnimTest::Start();
        bSetUserPutStringFunction(TwFuzzQuiet);
        // The skeleton the seeds' animations pose, and an image the seeds import from.
        static AnimTest::LoadedChunk skeleton(BCHUNK_QIVGL_SKELETONS,
                                              AnimTest::ChainSkeleton(kCheckSum, kBones),
                                              LoaderQivGLSkeletons, nullptr);
        ElfObject::Writer w;
        w.Define("provided", w.Put32(5));
        static AnimTest::Linked provider(w.Build());
        return true;
    }();
    (void)started;
}

void Ask(FnAnim *fn) {
    const float times[] = {-1.0f, 0.0f,    0.5f,  3.75f,
                           17.0f, 1000.0f, -1e9f, std::numeric_limits<float>::quiet_NaN()};
    BoneMask mask{};
    mask.SetBone(1);
    mask.SetBone(6);
    for (bool fps : {false, true}) {
        fn->UseFPS(fps);
        float length = 0;
        fn->GetLength(length);
        for (float t : times) {
            std::unique_ptr<float[]> pose(new float[kBones * 12]());
            fn->EvalSQT(t, pose.get(), nullptr);
            fn->EvalSQT(t, pose.get(), &mask);
            fn->Eval(t - 1.0f, t, pose.get());
            fn->EvalWeights(t, pose.get());
            PhaseValue phase{0};
            fn->EvalPhase(t, phase);
            fn->GetPhaseChan();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (256u << 10))
        return 0;
    Start();
    const int inBank = InBankEvaluators::Count();
    std::vector<uint8_t> bytes(data, data + size);
    AnimTest::ArenaImage image(bytes);
    QivGL4::DynamicLoader *loader = new QivGL4::DynamicLoader(image.Data(), image.Size(), nullptr);
    Expect(loader != nullptr);
    if (!loader->IsResolved()) {
        // Refused: left as it was, on no list.
        Expect(loader->GetError() != nullptr);
        Expect(size == 0 || std::memcmp(image.Data(), bytes.data(), size) == 0);
        Expect(QivGL4::DynamicLoader::FindImageOf(image.Data()) == nullptr);
    } else {
        const ImageSpan span(image.Data(), image.Size());
        int index = 0;
        void *at = nullptr;
        while (loader->GetNextAddr(QivGL4::DynamicLoader::AnimBankType, index, at)) {
            if (!AnimBank::Check(at, span, nullptr))
                continue;
            AnimBank *bank = static_cast<AnimBank *>(at);
            for (int i = 0; i < bank->GetNumAnims(); ++i) {
                Expect(bank->GetAnimIndex(bank->GetAnimName(i)) >= -1);
                if (FnAnim *fn = bank->NewFnAnim(i)) {
                    Ask(fn);
                    MemoryPoolManager::DeleteFnAnim(fn);
                }
                // Any record through the factory, as a compound's channels are made.
                if (FnAnim *fn = MemoryPoolManager::NewFnAnim(bank->GetAnim(i))) {
                    Ask(fn);
                    MemoryPoolManager::DeleteFnAnim(fn);
                }
            }
        }
        index = 0;
        while (loader->GetNextAddr(QivGL4::DynamicLoader::SkeletonType, index, at))
            Skeleton::Check(at, span, nullptr);
    }
    delete loader;
    Expect(QivGL4::DynamicLoader::FindImageOf(image.Data()) == nullptr);
    Expect(InBankEvaluators::Count() == inBank);
    return 0;
}

namespace {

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
        const uint32_t clip = AnimTest::WriteCompound(w, kCheckSum, {quat, lerp, inner}, 12, fps);
        w.Import(w.Put32(0), "provided");
        AnimTest::WriteBank(w, "seed", {{"clip", clip}, {"inner", inner}, {"quat", quat}});
        const std::vector<uint8_t> image = w.Build();
        add(image.data(), image.size());
    }
    const std::vector<uint8_t> skeleton = AnimTest::ChainSkeleton(7, 4, "seed");
    add(skeleton.data(), skeleton.size());
}
