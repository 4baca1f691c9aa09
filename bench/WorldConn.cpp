// World connections and dynamic surfaces: a tyre's puddle query among 64
// live patches (goal: at least 20 million a second), and one frame of the
// world connections with 64 body and 64 effect connections (goal: at most
// 30 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Camera/Camera.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimPacket.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/DynamicSurface.hpp"
#include "World/WorldConn.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"

namespace {

// The layout numbers are byte offsets: the 12-byte RefSpec at 32 puts Texture at 44, and ColourEnd
// at 68 ends at 72, inside the 80 declared. The puddle's simsurface names the wet collection,
// which the query benchmark looks up as well.
const char *kVault = R"(
vault benchworld
type float 4
type unsigned_int 4
type UMath::Vector4 16 f32 f32 f32 f32
type Attrib::RefSpec 12
class simsurface
collection simsurface default
collection simsurface null
collection simsurface unknown
collection simsurface wet
class dynamicsurface layout 80
field RadiusCurve UMath::Vector4 layout 0
field ColourCurve UMath::Vector4 layout 16
field simsurface Attrib::RefSpec layout 32
field Texture unsigned_int layout 44
field RadiusStart float layout 48
field RadiusEnd float layout 52
field MinLife float layout 56
field MaxLife float layout 60
field ColourStart unsigned_int layout 64
field ColourEnd unsigned_int layout 68
collection dynamicsurface puddle
RadiusCurve 0 0.5 1 1
simsurface simsurface wet
RadiusStart 1
RadiusEnd 3
MinLife 20
MaxLife 30
class emittergroup
collection emittergroup sparks
class effects
field emittergroup Attrib::RefSpec
field EmitterQuadratic UMath::Vector4
field AudioQuadratic UMath::Vector4
field InheritVelocity float
field VisualCullDist float
field AudioCullDist float
collection effects looped
emittergroup emittergroup sparks
EmitterQuadratic 0 1 0 0
AudioQuadratic 0 1 0 0
InheritVelocity 1
VisualCullDist 500
AudioCullDist 300
)";

// The initialiser of a function-local static runs once per process, so both benchmarks can call
// this however often the library repeats them. The vault goes in before the two surface systems
// start, so its collections are already there for them.
void Start() {
    static bool started = [] {
        BenchSupport::StartEvents(65536, 65536);
        BenchSupport::LoadVault(kVault);
        SimSurface::InitSystem();
        DynamicSurface::Init();
        return true;
    }();
    (void)started;
}

void BM_DynamicSurfaceQuery(benchmark::State &state) {
    Start();
    DynamicSurface::Reset();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-40.0f, 40.0f);
    const Attrib::Gen::dynamicsurface puddle(Attrib::StringToKey("puddle"));
    for (int i = 0; i < DynamicSurface::kMaxLive; ++i)
        DynamicSurface::Create(UMath::Vector3(xz(rng), 0.0f, xz(rng)), UMath::Vector3(0, 1, 0), puddle);
    // 5 stays below the MinLife of 20, so the patches are still live when the queries begin.
    DynamicSurface::Update(5.0f); // grown part way, in life order
    // The points are drawn before the loop so that random numbers cost no measured time. Their
    // count is a power of two because the index wraps with a mask: 1023 + 1 = 1024, and 1024 &
    // 1023 is 0.
    std::vector<UMath::Vector3> points(1024);
    for (UMath::Vector3 &p : points)
        p = UMath::Vector3(xz(rng), 0.3f, xz(rng));
    SimSurface surface(SimSurface::Lookup(UCrc32(Attrib::StringToKey("wet"))));
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += DynamicSurface::Query(points[i], surface) ? 1 : 0;
        i = (i + 1) & 1023;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // The share tells how the measured time splits between hits and misses: 250 hits in 1000
    // iterations give 0.25.
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    DynamicSurface::Reset();
}
BENCHMARK(BM_DynamicSurfaceQuery);

// A moving body that services its connections: a body packet and an effect
// kept on it, as a car with one looping effect.
class Mover final : public Sim::IServiceable {
public:
    // The matrix is filled before the open packet is built from it, with the id as x, so the 64
    // bodies stand in a row at 1 to 64. The service is given this object's address, so the object
    // must not move while the service is open.
    explicit Mover(WUID id) : mEffect(id, nullptr) {
        mMatrix = UMath::Matrix4::kIdentity;
        mMatrix.v3 = UMath::Vector4(static_cast<float>(id), 0.0f, 0.0f, 1.0f);
        WorldConn::Pkt_Body_Open open(mMatrix, id);
        mService = Sim::OpenService(UCrc32(WorldConn::kWorldServer), this, &open);
        mEffect.Set(Attrib::FindCollection(Attrib::StringToKey("effects"), Attrib::StringToKey("looped")),
                    UMath::Vector3(0.0f, 0.5f, 1.0f), UMath::Vector3(0.0f, 0.6f, 0.0f), nullptr, true, 0);
    }
    ~Mover() { Sim::CloseService(mService); }
    // A packet for another service or of another type is refused with false, and the type test is
    // what makes the cast below valid. Each accepted call moves the body 0.1 along z, which at 60
    // frames a second is the 6.0 reported as velocity.
    bool OnService(HSIMSERVICE service, Sim::Packet *packet) override {
        if (service != mService || packet->Type() != WorldConn::Pkt_Body_Service::SType())
            return false;
        auto *p = static_cast<WorldConn::Pkt_Body_Service *>(packet);
        mMatrix.v3.z += 0.1f;
        p->mMatrix = mMatrix;
        p->mVelocity = UMath::Vector3(0.0f, 0.0f, 6.0f);
        return true;
    }

private:
    UMath::Matrix4 mMatrix;
    HSIMSERVICE mService;
    Sim::Effect mEffect;
};

class Particles : public EmitterSystem {
public:
    AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) override {
        return new AcidEffect(group, flags);
    }
};

void BM_WorldConnUpdateServices(benchmark::State &state) {
    Start();
    Particles particles;
    // The global points at a local object, so it is cleared at the end, before particles goes out
    // of scope.
    gEmitterSystem = &particles;
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(0.0f, -30.0f, 2.0f);
    CameraMover mover(EVIEW_NONE, CM_NONE_TYPE);
    mover.pCamera = &camera;
    View::GetView(EVIEW_PLAYER1)->AttachGameCameraMover(&mover);
    WorldConn::InitServices();
    {
        // The inner block destroys the movers, which close their services, before RestoreServices
        // runs.
        std::vector<std::unique_ptr<Mover>> movers;
        for (WUID id = 1; id <= 64; ++id)
            movers.push_back(std::make_unique<Mover>(id));
        for (auto _ : state)
            WorldConn::UpdateServices(1.0f / 60.0f);
    }
    WorldConn::RestoreServices();
    View::GetView(EVIEW_PLAYER1)->UnattachGameCameraMover(&mover);
    gEmitterSystem = nullptr;
}
BENCHMARK(BM_WorldConnUpdateServices)->Unit(benchmark::kMicrosecond);

} // namespace
