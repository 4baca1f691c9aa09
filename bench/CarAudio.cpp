// The cars in game audio. Goals: the car-state manager's update with 4 cars
// within 1 us; the bank resolution of 4 new cars within 10 us; a car
// connection's update within 0.5 us a car (with its ratio to copying the
// packet); a 3D position's update at 5 M/s or more.
#include "Database/CarDatabaseSupport.hpp"
#include "Camera/Camera.hpp"
#include "GameAudio/AudioTestSupport.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SoundConn.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "World/WorldConn.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times car audio on four made-up cars. Classes and Collections write the text of a small
// database, Race loads it and opens one sound connection per car, and Client answers the service
// packets of those connections. Commit takes the connections through connecting, loading and a
// first update; the manager and connection benchmarks need it, while the bank benchmark works on
// an uncommitted Race. World services, car banks and the SndCamera slots are global, so whoever
// sets them up also has to undo them.
std::string Classes() {
    // Without the variable the path is taken from the current directory. A file that can't be
    // opened yields an empty string, not an error.
    const char *d = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(d ? d : ".") + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string out, line;
    bool inClass = false;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            inClass = true;
        else if (line.rfind("collection ", 0) == 0)
            inClass = false;
        // Keeps the schema and drops the data: a field line counts only after a class line and
        // before the next collection line. The collections themselves come from Collections().
        if (line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 || line.rfind("type ", 0) == 0 ||
            line.rfind("class ", 0) == 0 || (inClass && line.rfind("field ", 0) == 0))
            out += line + "\n";
    }
    return out;
}

std::string Collections() {
    std::string s = "collection engineaudio default\n";
    const char *names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        // Each letter forms a chain from pvehicle pa to vehicle va, caraudio ca and engineaudio
        // ea. Priority falls from 4 to 1 and EngType runs 0, 1, 2, 0, so the first and last cars
        // share a type.
        s += std::string("collection engineaudio e") + names[i] + "\nPriority " + std::to_string(4 - i) +
             "\nEngType " + std::to_string(i % 3) + "\n";
        s += std::string("collection caraudio c") + names[i] + "\nexhaustaudio engineaudio e" + names[i] +
             "\n";
        s += std::string("collection vehicle v") + names[i] + "\nCARAUDIO caraudio c" + names[i] +
             "\ncollection pvehicle p" + names[i] + "\nvehicle vehicle v" + names[i] + "\n";
    }
    for (const char *cop : {"0xF6A7F776", "0x6F1563C2", "0xEFF995DD", "0x7A947AB6"})
        s += std::string("collection engineaudio ") + cop + "\nEngType 2\n";
    return s;
}

class Client final : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        // The cast is unchecked, so this client can only serve connections that send a
        // Pkt_Car_Service.
        auto &p = *static_cast<SoundConn::Pkt_Car_Service *>(packet);
        p.mRPMPercent = 0.6f;
        p.mThrottlePercent = 1.0f;
        // Runs 3, 4, 5, 6, 7, 2 and round again, so consecutive packets never carry the same gear.
        p.mGear = ++mGear % 6 + 2;
        for (int w = 0; w < 4; ++w)
            p.mWheelOnGround[w] = true;
        return true;
    }
    int mGear = 0;
};

// Four cars of the race, their connections committed and heard.
struct Race {
    Race() : db(Collections(), Classes()) {
        WorldConn::InitServices();
        const char *names[] = {"pa", "pb", "pc", "pd"};
        for (int i = 0; i < 4; ++i) {
            SoundConn::Pkt_Car_Open open;
            open.m_VehicleSpec =
                Attrib::FindCollection(Attrib::StringToKey("pvehicle"), Attrib::StringToKey(names[i]));
            open.mWorldID = static_cast<WUID>(500 + i);
            open.mSpoolLoad = true;
            // Holds the addresses of the client and of the local open packet, so both must be
            // alive during Construct. The clients are members and last as long as the Race.
            Sim::ConnectionData data{&clients[i], &open, UCrc32(SoundConn::kSoundServer)};
            conns[i] = static_cast<CarSoundConn *>(CarSoundConn::Construct(data));
            // The result is used without a null test, so a body with this world ID must exist by
            // now. The cars stand at x = 0, 20, 40 and 60.
            WorldConn::_Server->Find(open.mWorldID)->matrix.v3 = bVector4(20.0f * i, 0.0f, 0.0f, 1.0f);
        }
    }
    void Commit() {
        for (CarSoundConn *c : conns) {
            // Connected and loaded are both set before the update, so that this first update
            // already sees them.
            c->SetConnected();
            CarSoundConn::SetAssetsLoaded(c);
            c->UpdateState(1.0f / 60.0f);
        }
    }
    // The connections close first, while the clients, database and rig they were opened with still
    // exist, since members are destroyed only after this body. The banks are reset so that the
    // next Race doesn't begin with resolved ones.
    ~Race() {
        for (CarSoundConn *c : conns)
            if (c)
                c->Close();
        CSTATEMGR_CarState::ResetCarBanks();
        WorldConn::RestoreServices();
    }
    AudioTest::Rig rig;
    CarDatabase::Loaded db;
    Client clients[4];
    CarSoundConn *conns[4] = {};
};

void BM_CarStateManagerUpdateParams4Cars(benchmark::State &state) {
    Race race;
    race.Commit();
    // States and SFX are registered before the manager is initialised and enters the world.
    RegisterStates();
    RegisterSFX();
    CSTATEMGR_AICar ai;
    ai.Initialize(eMM_AIRACECAR);
    ai.EnterWorld(SND_STREETRACE);
    QivXTunerCar player;
    SndCamera::NumPlayers = 1;
    // The global slot points at a local, so it is cleared again at the end of the benchmark.
    SndCamera::m_PLayerCars[0] = &player;
    for (auto _ : state)
        ai.UpdateParams(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations());
    // Reported so that a run timed with fewer than four cars attached can be told from a full one.
    state.counters["attached"] = ai.GetAttachedStateCount();
    ai.ExitWorld();
    SndCamera::NumPlayers = 0;
    SndCamera::m_PLayerCars[0] = nullptr;
}
BENCHMARK(BM_CarStateManagerUpdateParams4Cars);

void BM_ResolveCarBanks4NewCars(benchmark::State &state) {
    Race race;
    const uint32_t keys[4] = {Attrib::StringToKey("ea"), Attrib::StringToKey("eb"), Attrib::StringToKey("ec"),
                              Attrib::StringToKey("ed")};
    for (auto _ : state) {
        state.PauseTiming();
        CSTATEMGR_CarState::ResetCarBanks();
        // Resetting the banks and pointing each car at its engine again, off the clock, makes
        // every iteration resolve four new cars instead of finding the work done.
        for (int i = 0; i < 4; ++i)
            race.conns[i]->GetState()->mEngineInfo->ChangeWithDefault(keys[i]);
        state.ResumeTiming();
        CSTATEMGR_CarState::ResolveCarBanks();
    }
    // One item is one resolution of all four cars, not one car.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveCarBanks4NewCars);

void BM_CarSoundConnUpdateState(benchmark::State &state) {
    Race race;
    race.Commit();
    for (auto _ : state)
        for (CarSoundConn *c : race.conns)
            c->UpdateState(1.0f / 60.0f);
    // Each iteration updates four connections, so the item rate is per car.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_CarSoundConnUpdateState);

// The floor: building, filling and copying the service packet.
void BM_CopyServicePacket(benchmark::State &state) {
    Client client;
    // Lives outside the loop, so each iteration pays for one new packet, one fill and one copy.
    SoundConn::Pkt_Car_Service last;
    for (auto _ : state) {
        SoundConn::Pkt_Car_Service packet;
        client.OnService(nullptr, &packet);
        last = packet;
        benchmark::DoNotOptimize(&last);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyServicePacket);

void BM_3DObjPosUpdateParams(benchmark::State &state) {
    AudioTest::Rig rig;
    Camera camera;
    SndCamera::m_pCams[0] = &camera;
    SndCamera::m_AvergeCamDir[0] = SndCamera::m_NormCarDir[0] = bVector2(1.0f, 0.0f);
    int inputs[16] = {};
    Tarvel::DMixIO io;
    // The mix inputs land in this local block, which therefore has to outlive the updates.
    io.m_pDMixInputBlock = inputs;
    SFXCTL_3DObjPos pos;
    pos.SetDMixIOPtr(&io);
    bVector3 at(10.0f, 3.0f, 0.0f), vel(5.0f, 0.0f, 0.0f);
    pos.AssignPositionVector(&at);
    pos.AssignVelocityVector(&vel);
    for (auto _ : state) {
        // Moves the source a little each time, so that no update is given the position of the one
        // before.
        at.x += 0.01f;
        pos.UpdateParams(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(inputs);
    state.SetItemsProcessed(state.iterations());
    SndCamera::m_pCams[0] = nullptr;
}
BENCHMARK(BM_3DObjPosUpdateParams);

} // namespace
