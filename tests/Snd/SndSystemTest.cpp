// The library's options, start-up and shut-down, its servers and timers,
// and the critical section.

#include "SndTestSupport.hpp"

#include "Host/iop/sif.hpp"
#include "Host/kernel/Kernel.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/Thread.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Each test here begins and ends with the library stopped. Several tests depend on that, because
// most settings are accepted only while it is stopped and the start-up tests need to see a first
// start. Stop therefore has to cope with a library that is not running: SetUp calls it again after
// the previous TearDown, and some tests never start anything.
class SndSystem : public ::testing::Test {
protected:
    void SetUp() override { SndTest::Stop(); }
    void TearDown() override { SndTest::Stop(); }
};

// The settings as applied before a start.
SNDSYSSET Applied(const std::function<void(SNDSYSSET &)> &change) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    o.set.outputspdifmode = 1;
    o.set.outputchannels = 2;
    o.set.voicesspu = 48;
    o.set.outputrate = 48000;
    o.set.outputrateiopcpu = 48000;
    change(o.set);
    SNDSYS_setopts(&o);
    SNDSYS_getopts(&o);
    return o.set;
}

// A rate between two steps goes up to the next one, so 30000 becomes 36000, and a rate already on
// a step stays. Above the top step there is nothing to round up to, so 44100 and 65535, the
// largest value the field holds, both end at 48000. The main and I/O processor rates follow the
// same rule separately.
TEST_F(SndSystem, OutputRatesAreRoundedUpToTheConsolesRates) {
    const struct {
        int asked, got;
    } cases[] = {{20000, 24000}, {24000, 24000}, {30000, 36000},
                 {36000, 36000}, {44100, 48000}, {65535, 48000}};
    for (const auto &c : cases) {
        const SNDSYSSET s = Applied([&](SNDSYSSET &set) {
            set.outputrate = static_cast<uint16_t>(c.asked);
            set.outputrateiopcpu = static_cast<uint16_t>(c.asked);
        });
        EXPECT_EQ(s.outputrate, c.got) << c.asked;
        EXPECT_EQ(s.outputrateiopcpu, c.got) << c.asked;
    }
}

// The corrections depend on each other: the output kind limits the channels and also the hardware
// voices, which start from the baseline's 48. With kind 2, six channels asked become five plus the
// low-frequency flag, and two are raised to four. With kind 1, three drop to two, and zero is
// raised to one. Kinds 2 and 3 both leave 24 hardware voices.
TEST_F(SndSystem, OutputChannelsFollowTheOutputKinds) {
    const struct {
        int spdif, asked, channels, lfe, spu;
    } cases[] = {
        {2, 6, 5, 1, 24}, // encoded only: at least four, at most five with the low-frequency one
        {2, 2, 4, 0, 24}, {1, 3, 2, 0, 48}, // plain output: at most two
        {1, 6, 2, 0, 48}, {3, 6, 2, 0, 24}, // both: the plain kind wins the channels
        {1, 0, 1, 0, 48},
    };
    for (const auto &c : cases) {
        const SNDSYSSET s = Applied([&](SNDSYSSET &set) {
            set.outputspdifmode = static_cast<uint8_t>(c.spdif);
            set.outputchannels = static_cast<uint8_t>(c.asked);
        });
        EXPECT_EQ(s.outputchannels, c.channels) << c.spdif << " " << c.asked;
        EXPECT_EQ(s.outputlfe, c.lfe) << c.spdif << " " << c.asked;
        EXPECT_EQ(s.voicesspu, c.spu) << c.spdif << " " << c.asked;
    }
    // These limits apply whatever the output kind. Each value asked fits its field but lies above
    // the limit, so the result shows a cap and not a wrap-around.
    const SNDSYSSET capped = Applied([](SNDSYSSET &set) {
        set.voicesmaincpu = 200;
        set.voicesiopcpu = 200;
        set.maxstreams = 99;
        set.dtsquality = 250;
    });
    EXPECT_EQ(capped.voicesmaincpu, 32);
    EXPECT_EQ(capped.voicesiopcpu, 16);
    EXPECT_EQ(capped.maxstreams, 32);
    EXPECT_EQ(capped.dtsquality, 100);
}

// The render mode list depends on the mode and on whether the I/O processor has voices: stereo
// with none gives two entries, and with four voices 0x120 goes in between them. The I/O
// processor's rate is kept for the plain modes, as in mono with 36000 and 24000, but the two
// encoded modes overwrite it with the main rate, so 48000 and 24000 become 48000 and 48000.
TEST_F(SndSystem, OutputModesChooseRenderModesChannelsAndRates) {
    const struct {
        Snd::OutputMode mode;
        int iopVoices, rate, iopRate;
        std::vector<uint16_t> modes;
        int channels, spdif, iopRateAfter;
    } cases[] = {
        {Snd::OUTPUTMODE_PROLOGIC2, 8, 48000, 48000, {0x44, 0x24, 0x140, 0x120, 0x48, 0x28}, 2, 1, 48000},
        {Snd::OUTPUTMODE_STEREO, 0, 48000, 48000, {0x24, 0x28}, 2, 1, 48000},
        {Snd::OUTPUTMODE_STEREO, 4, 48000, 48000, {0x24, 0x120, 0x28}, 2, 1, 48000},
        {Snd::OUTPUTMODE_MONO, 0, 36000, 24000, {0x24, 0x28}, 1, 1, 24000},
        {Snd::OUTPUTMODE_DTS5POINT1, 0, 48000, 24000, {0x24, 0x28}, 5, 2, 48000},
        {Snd::OUTPUTMODE_DTS4POINT0, 0, 24000, 48000, {0x24, 0x28}, 4, 2, 24000},
    };
    for (const auto &c : cases) {
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.set.voicesiopcpu = static_cast<uint8_t>(c.iopVoices);
        o.set.outputrate = static_cast<uint16_t>(c.rate);
        o.set.outputrateiopcpu = static_cast<uint16_t>(c.iopRate);
        SNDPLATFORM_ModeSetUp(&o, c.mode);
        // The count has to match before the entries are compared one by one; a mismatch ends the
        // test here.
        ASSERT_EQ(o.set.numrendermodes, c.modes.size()) << c.mode;
        for (size_t i = 0; i < c.modes.size(); ++i)
            EXPECT_EQ(o.set.rendermode[i], c.modes[i]) << c.mode << " " << i;
        EXPECT_EQ(o.set.outputchannels, c.channels) << c.mode;
        EXPECT_EQ(o.set.outputspdifmode, c.spdif) << c.mode;
        EXPECT_EQ(o.set.outputrateiopcpu, c.iopRateAfter) << c.mode;
    }
    // Through the settings, 5.1 gets its low-frequency channel and 24 hardware voices.
    SNDSYSOPTS o;
    // The loop above never stores its options, so it sees only what the mode set-up itself writes.
    // Here the same structure also passes through SNDSYS_setopts, which applies the channel rules.
    SNDSYS_getopts(&o);
    SNDPLATFORM_ModeSetUp(&o, Snd::OUTPUTMODE_DTS5POINT1);
    SNDSYS_setopts(&o);
    SNDSYS_getopts(&o);
    EXPECT_EQ(o.set.outputchannels, 5);
    EXPECT_EQ(o.set.outputlfe, 1);
    EXPECT_EQ(o.set.voicesspu, 24);
}

TEST_F(SndSystem, OutputModeCapabilitiesAndNames) {
    const struct {
        Snd::OutputMode mode;
        bool supported;
        const char *name;
    } cases[] = {
        {Snd::OUTPUTMODE_MONO, true, "Mono"},
        {Snd::OUTPUTMODE_STEREO, true, "Stereo"},
        {Snd::OUTPUTMODE_4POINT0, false, "4.0"},
        {Snd::OUTPUTMODE_5POINT1, false, "5.1"},
        // Encoded output needs an encoder, and this build links none.
        {Snd::OUTPUTMODE_DTS4POINT0, false, "DTS 4.0"},
        {Snd::OUTPUTMODE_DTS5POINT1, false, "DTS 5.1"},
        {Snd::OUTPUTMODE_DD5POINT1, false, "Dolby Digital 5.1"},
        {Snd::OUTPUTMODE_PROLOGIC, false, "Dolby ProLogic"},
        {Snd::OUTPUTMODE_PROLOGIC2, true, "Dolby ProLogic II"},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected answer, so a call that returned 0 without writing
        // its result would fail the next check.
        bool supported = !c.supported;
        EXPECT_EQ(Snd::System::CapOutputMode(c.mode, &supported), 0);
        EXPECT_EQ(supported, c.supported) << c.name;
        // Setting a mode must agree with the capability query: a mode reported as unsupported is
        // refused with an error and not replaced by a near one. Names, in contrast, are given for
        // unsupported modes too.
        EXPECT_EQ(Snd::System::SetOutputMode(c.mode), c.supported ? 0 : Snd::RESULT_ERR_INVOPT) << c.name;
        const char *name = nullptr;
        EXPECT_EQ(Snd::System::GetOutputModeName(c.mode, &name), 0);
        EXPECT_STREQ(name, c.name);
    }
    // A refused query must leave the caller's pointer as it was.
    const char *name = "unchanged";
    EXPECT_EQ(Snd::System::GetOutputModeName(Snd::OUTPUTMODE_MAX, &name), Snd::RESULT_ERR_INVOPT);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(Snd::System::SetOutputSampleRate(Snd::DEVICE_HARDWARE, 48000), Snd::RESULT_ERR_INVOPT);
    EXPECT_EQ(Snd::System::SetVoices(Snd::DEVICE_HARDWARE3D, 4), Snd::RESULT_ERR_INVOPT);
    EXPECT_EQ(Snd::Memory::SetHeap(Snd::DEVICE_IOP, nullptr, 0), Snd::RESULT_ERR_INVOPT);
}

// Zero and positive codes are successes, since some library calls return a count or an index, so
// 17 converts to OK. Two codes can share a result, as -6 and -9 do, and negative codes without an
// entry of their own, such as -2 and -100, fall back to the general error.
TEST_F(SndSystem, LibraryCodesConvertToFacadeResults) {
    const struct {
        int code;
        Snd::Result result;
    } cases[] = {{0, Snd::RESULT_OK},
                 {17, Snd::RESULT_OK},
                 {-1, Snd::RESULT_ERR_GENERAL},
                 {-6, Snd::RESULT_ERR_MEMERROR},
                 {-7, Snd::RESULT_ERR_INVDATAFORMAT},
                 {-8, Snd::RESULT_ERR_INVPARAM},
                 {-9, Snd::RESULT_ERR_MEMERROR},
                 {-10, Snd::RESULT_ERR_DRIVER},
                 {-14, Snd::RESULT_ERR_NOTINIT},
                 {-15, Snd::RESULT_ERR_UNSUPPORTEDOPT},
                 {-18, Snd::RESULT_ERR_ALREADYINUSE},
                 {-19, Snd::RESULT_ERR_FILEERROR},
                 {-2, Snd::RESULT_ERR_GENERAL},
                 {-100, Snd::RESULT_ERR_GENERAL}};
    for (const auto &c : cases)
        EXPECT_EQ(Snd::ConvertResult(c.code), c.result) << c.code;
}

TEST_F(SndSystem, StartsStopsAndRefusesAFailedStart) {
    // Shutting down a library that was never started reports -14, the code that converts to
    // RESULT_ERR_NOTINIT.
    EXPECT_EQ(SNDSYS_restore(), -14);
    ASSERT_EQ(SndTest::Start(), 0);
    EXPECT_TRUE(Snd::System::IsInited());
    EXPECT_EQ(Snd::gTotalOutputChannels, 2);
    EXPECT_TRUE(Host::Iop::IsSoundDriverStarted());
    // A second start does nothing.
    EXPECT_EQ(Snd::System::Init(0x90A00), 0);
    // The shut-down returns a high-water figure on success, so callers must test for a negative
    // value and not for nonzero. Going through the library directly also has to clear the facade's
    // started state, which the next checks confirm.
    const int highwater = SNDSYS_restore();
    EXPECT_GT(highwater, 0);
    EXPECT_LT(highwater, 100);
    EXPECT_FALSE(Snd::System::IsInited());
    EXPECT_FALSE(Host::Iop::IsSoundDriverStarted());

    // No driver on the I/O processor: the binding gives up and the start fails.
    SndTest::Options none;
    none.driverLoaded = false;
    // The time limit is part of the test: a binding that kept retrying would hang the start
    // instead of failing it.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(SndTest::Start(none), Snd::RESULT_ERR_GENERAL);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(Snd::System::IsInited());

    // Encoded output without an encoder is refused, even when the mode is
    // set behind the facade's back.
    ASSERT_EQ(SndTest::Start(), 0);
    SndTest::Stop();
    // Writes the variable directly because SetOutputMode would refuse this mode. The refusal must
    // then come from Init itself.
    Snd::outputmode = Snd::OUTPUTMODE_DTS5POINT1;
    EXPECT_EQ(Snd::System::Init(0x90A00), Snd::RESULT_ERR_GENERAL);
    EXPECT_FALSE(Snd::System::IsInited());
    // The variable is global and a failed start does not put it back, so it is restored before the
    // starts below.
    Snd::outputmode = Snd::OUTPUTMODE_STEREO;

    // A heap that is not one.
    SndTest::Options small;
    small.heap = 512;
    EXPECT_EQ(SndTest::Start(small), Snd::RESULT_ERR_MEMERROR);
    EXPECT_FALSE(Snd::System::IsInited());
    // And after all that the library starts again.
    EXPECT_EQ(SndTest::Start(), 0);
    EXPECT_TRUE(Snd::System::IsInited());
}

TEST_F(SndSystem, WithoutLoadingModulesTheStartStillBinds) {
    // (The library loads its modules at its first start in a run only:
    // sndplay's test sees that.)
    const int modules = Host::Iop::GetModuleCount();
    SndTest::Options o;
    o.loadModules = false;
    ASSERT_EQ(SndTest::Start(o), 0);
    EXPECT_EQ(Host::Iop::GetModuleCount(), modules);
    // The server pointer is filled in by a successful bind, so a non-null value shows that the
    // start reached the driver without loading anything.
    EXPECT_NE(snddrv.rpccd.serve, nullptr);
}

// While the library runs, the facade's setters return 0 but only record the request: the active
// settings keep 8 voices, 48000 and two channels. ReInit then applies all three together. A caller
// cannot take a 0 from a setter to mean that the change is in effect.
TEST_F(SndSystem, SettingsWhileRunningWaitForTheRestart) {
    ASSERT_EQ(SndTest::Start(), 0);
    EXPECT_EQ(Snd::System::SetVoices(Snd::DEVICE_MAIN, 20), 0);
    EXPECT_EQ(Snd::System::SetOutputSampleRate(Snd::DEVICE_MAIN, 24000), 0);
    EXPECT_EQ(Snd::System::SetOutputMode(Snd::OUTPUTMODE_MONO), 0);
    EXPECT_EQ(sndgs.sso.set.voicesmaincpu, 8);
    EXPECT_EQ(sndgs.sso.set.outputrate, 48000);
    EXPECT_EQ(sndgs.sso.set.outputchannels, 2);
    // Only the resampling qualities change while running.
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    // Both fields go in with one call. The bank limit is dropped without an error and stays at 16,
    // while the resampling quality takes effect at once.
    o.set.maxbanks = 3;
    o.set.resamplequality = 77;
    SNDSYS_setopts(&o);
    EXPECT_EQ(sndgs.sso.set.maxbanks, 16);
    EXPECT_EQ(sndgs.sso.set.resamplequality, 77);

    EXPECT_EQ(Snd::System::ReInit(), 0);
    EXPECT_EQ(sndgs.sso.set.voicesmaincpu, 20);
    EXPECT_EQ(sndgs.sso.set.outputrate, 24000);
    EXPECT_EQ(sndgs.sso.set.outputchannels, 1);
    EXPECT_EQ(snddrv.framestomix, 256);
    // The total is the sum of the main, I/O processor and hardware voices, so it has to be worked
    // out again when the restart raises the main share from 8 to 20.
    EXPECT_EQ(sndgs.voicestotal, 20 + 0 + 48);
    SndTest::Ticks(3);
    EXPECT_TRUE(Host::Iop::IsSoundDriverStarted());
}

// A restart would invalidate the handles of voices in use, so ReInit refuses while one is
// allocated. The refusal must come before anything is torn down: the library is still up
// afterwards and the handle still finds the same voice.
TEST_F(SndSystem, ReInitWithAVoiceStillPlayingIsRefused) {
    ASSERT_EQ(SndTest::Start(), 0);
    SNDSYS_entercritical();
    int handle = 0;
    const int voice = SNDVOICEI_alloc(1, 10, &handle, 0, 48);
    SNDSYS_leavecritical();
    // Checked only after leaving the critical section, since a failed ASSERT returns from the test
    // and would otherwise leave the section held.
    ASSERT_GE(voice, 0);
    EXPECT_EQ(Snd::System::ReInit(), Snd::RESULT_ERR_INVOPT);
    EXPECT_TRUE(Snd::System::IsInited());
    EXPECT_EQ(SNDVOICEI_get(handle), voice);
}

TEST_F(SndSystem, NinetyFourDriverTicksRunTheServerAHundredTimes) {
    // Static because the clients are plain function pointers, so their lambdas cannot capture. It
    // is reset by hand for when the test runs more than once in a process.
    static std::atomic<int> runs{0};
    runs = 0;
    // Returns 0 although nothing is registered: the count is still 0 after the service call and
    // the start that follow.
    EXPECT_EQ(SNDSYS_add100hzclient([] { runs += 1; }), 0); // before the start: nothing
    SNDSYS_service();
    ASSERT_EQ(SndTest::Start(), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(SNDSYS_add100hzclient([] { runs += 1; }), 0);
    SndTest::Ticks(5);
    // A hundred runs in 94 ticks means that some ticks must run the server more than once. Three
    // rounds in a row would show a remainder lost or counted twice between them.
    for (int round = 0; round < 3; ++round) {
        const int before = runs;
        const uint32_t audiotick = std::atomic_ref<uint32_t>(sndgs.audiotick).load();
        SndTest::Ticks(94);
        EXPECT_EQ(runs - before, 100) << round;
        EXPECT_EQ(std::atomic_ref<uint32_t>(sndgs.audiotick).load() - audiotick, 100u) << round;
    }
}

TEST_F(SndSystem, ClientListsHoldSixAndUserDataFour) {
    ASSERT_EQ(SndTest::Start(), 0);
    static int served = 0;
    served = 0;
    // Each client adds its own power of ten, so every digit of the sum tells how often one client
    // ran, and a refused seventh would show as a seventh digit.
    SNDSERVERCLIENT clients[7] = {[] { served += 1; },      [] { served += 10; },    [] { served += 100; },
                                  [] { served += 1000; },   [] { served += 10000; }, [] { served += 100000; },
                                  [] { served += 1000000; }};
    SNDSYS_entercritical();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(iSNDserveraddclient(clients[i]), 0);
        EXPECT_EQ(SNDSYS_add100hzclient(clients[i]), 0);
    }
    EXPECT_EQ(iSNDserveraddclient(clients[6]), -9);
    EXPECT_EQ(SNDSYS_add100hzclient(clients[6]), -9);
    SNDSYS_leavecritical();
    // The loop passes the same function each time, so a duplicate takes a place of its own and is
    // not merged with the first.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(SNDSYS_adduserdataclient([](SNDUSERDATACBINFO *) {}), 0);
    EXPECT_EQ(SNDSYS_adduserdataclient([](SNDUSERDATACBINFO *) {}), -9);
    SNDSYS_remove100hzclient(clients[0]);
    // The first client has already been removed, so this also covers removing one that is no
    // longer in the list.
    for (int i = 0; i < 6; ++i)
        SNDSYS_remove100hzclient(clients[i]);
    SNDSYS_service();
    EXPECT_EQ(served, 111111);
    iSNDserverremoveclient(clients[1]);
    served = 0;
    SNDSYS_service();
    // 111111 less the 10 of the removed client: the other five must still run once each after the
    // list closes up.
    EXPECT_EQ(served, 111101);
}

// The timer's ticks fall by the clock. Where runs must repeat, the
// library's system task serves the library at every synchronous-task run,
// not only at those a tick came before.
TEST_F(SndSystem, WhereRunsRepeatTheSystemTaskServesAtEverySyncTaskRun) {
    THREAD_init();
    ASSERT_EQ(SndTest::Start(), 0);
    static int served = 0;
    served = 0;
    const SNDSERVERCLIENT count = [] { served += 1; };
    ASSERT_EQ(iSNDserveraddclient(count), 0);
    Snd::gRunsRepeat = 1;
    // The flag is set first because this call chooses how the system task is installed. Changing
    // the flag back later needs the call again for the same reason.
    Snd::System::VectorToOvur6();
    for (int i = 0; i < 5; ++i)
        SYNCTASK_run();
    EXPECT_EQ(served, 5);
    // Back as a window has it, then gone, so that no other test sees it.
    Snd::gRunsRepeat = 0;
    Snd::System::VectorToOvur6();
    SYNCTASK_del(Snd::SNDOVUR6_systemtask);
    iSNDserverremoveclient(count);
}

// Runs without starting the library, so the test sets up the list and calls the service itself.
// The service compares the tick with the one it last saw, so a second call at the same tick runs
// nobody, and a jump of five ticks gives one run, not five.
TEST_F(SndSystem, VariableTimerClientsRunOncePerTickAdvance) {
    Snd::VariableTimerClient a{{}, [](void *d) { ++*static_cast<int *>(d); }, nullptr};
    int count = 0;
    a.pClientData = &count;
    SNDLINKI_init(&Snd::gVariableTimerList);
    SNDLINKI_pushtail(&Snd::gVariableTimerList, &a.ln);
    const uint32_t tick = Snd::gVariableTimerTick;
    SNDSYSI_variabletimerservice();
    // Whether the first service runs the client depends on the tick seen by earlier services, so
    // its count is taken as the base and not checked.
    const int first = count;
    SNDSYSI_variabletimerservice();
    EXPECT_EQ(count, first);
    Snd::gVariableTimerTick = tick + 5;
    SNDSYSI_variabletimerservice();
    EXPECT_EQ(count, first + 1);
    // The client lives on this function's stack and must be unlinked before it returns, or the
    // global list would point at dead memory.
    SNDLINKI_remove(&Snd::gVariableTimerList, &a.ln);
    EXPECT_EQ(Snd::gVariableTimerList.items, 0);
}

TEST_F(SndSystem, TheMutexIsRecursiveAndOnlyItsOwnerReleasesIt) {
    ASSERT_EQ(SndTest::Start(), 0);
    SNDSYS_entercritical();
    SNDSYS_entercritical();
    EXPECT_EQ(sndgs.incritical, 2);
    // Another thread cannot take it, nor release it for us.
    std::atomic<bool> took{false};
    std::thread other([&] {
        // Called by a thread that does not own the mutex, this must change nothing. The poll after
        // it tries the semaphore without waiting, so a broken rule shows as a failed check and not
        // as a hang.
        SNDI_mutexunlock();
        took = KernelPollSema(snddrv.mutex) >= 0;
        if (took)
            KernelSignalSema(snddrv.mutex);
    });
    other.join();
    EXPECT_FALSE(took);
    // A re-initialisation takes the caller's levels back before it returns.
    EXPECT_EQ(Snd::System::ReInit(), 0);
    EXPECT_EQ(sndgs.incritical, 2);
    // Polls the semaphore itself, because the level count alone would not show whether the mutex
    // is really held after the restart.
    std::thread again([&] { took = KernelPollSema(snddrv.mutex) >= 0; });
    again.join();
    EXPECT_FALSE(took);
    SNDSYS_leavecritical();
    SNDSYS_leavecritical();
    // Two leaves have matched the two enters, so another thread can now lock. A level left over
    // would keep this thread waiting and the join would not return.
    std::thread free([&] {
        SNDI_mutexlock();
        took = true;
        SNDI_mutexunlock();
    });
    free.join();
    EXPECT_TRUE(took);
}

TEST_F(SndSystem, TheDisplayPacesTheDriverAndItsVerticalBlankCounts) {
    ASSERT_EQ(SndTest::Start(), 0);
    EXPECT_GE(snddrv.vblhandlerid, 0);
    // Read before the interrupt is raised, so that exactly one step can be expected. The wait
    // below is an ASSERT because the comparison means nothing until the handler has run.
    const uint32_t tick = std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).load();
    KernelRaiseIntc(KERNEL_INTC_VBLANK_START);
    ASSERT_TRUE(KernelWaitIntcTaken(KERNEL_INTC_VBLANK_START, 2000000));
    EXPECT_EQ(std::atomic_ref<uint32_t>(Snd::gVariableTimerTick).load(), tick + 1);
    EXPECT_GT(Snd::gVariableTimerPeriod, 16.0f);
}

} // namespace
