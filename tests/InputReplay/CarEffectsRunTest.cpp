// The player car's effects heard on the sample disc: a pad drives the direct
// race's vantor (with its roots blower) from a standstill through the gears
// past 70 mph, holds the nitrous until it runs out, then brakes and steers
// into a slide. The capture logs the pad and records the sound with the sound
// log; the program replays the log with its own sound captured, and both
// captures are checked against the logged wind, shifts, nitrous and slip.

#include "InputReplay/CarEffectsRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"

#include "Host/audio/Audio.hpp"
#include "Host/display/Display.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/iop/snddrv.hpp"
#include "Host/spu/Spu.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/SndLog.hpp"
#include "snd/source/library/cmn/sndi.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

constexpr float kMps = 2.23699f; // miles per hour in a metre a second

const IVehicle *PlayerCar() {
    return IVehicle::First(VEHICLE_PLAYERS);
}

float PlayerMph() {
    const IVehicle *car = PlayerCar();
    return car ? car->GetAbsoluteSpeed() * kMps : 0.0f;
}

const IEngine *PlayerEngine() {
    const IVehicle *car = PlayerCar();
    const ISimable *simable = car ? car->GetSimable() : nullptr;
    return simable ? const_cast<ISimable *>(simable)->QueryInterface<IEngine>() : nullptr;
}

// The squeal's sample (patch 15 of the in-game bank, a 24 kHz loop of
// 12012 frames, stored with a closing block) silenced in sound RAM wherever a bank holds it: its voices
// play on, heard as nothing, so the rest of the mix is unchanged.
int SilenceTheSqueal() {
    SNDSYS_entercritical();
    uint8_t *ram = Host::Iop::SoundDriverProcessor().Ram();
    int silenced = 0;
    for (int h = 0; h < sndgs.sso.set.maxbanks; ++h) {
        if (SNDBANKI_valid(h) != 0)
            continue;
        TAGGEDPATCH *patch = SNDBANKI_getppatch(sndgs.banklist[h].phdr, 15);
        if (!patch)
            continue;
        const uint8_t *at = reinterpret_cast<const uint8_t *>(patch) + 4;
        SNDIPATCHHEADER hdr;
        SNDI_parsetimbre(&at, &hdr);
        if (!(hdr.rendermode & SNDMEMLOC_SPU) || !hdr.paudioramaddr || hdr.samplerate != 24000 ||
            hdr.totalframes < 12012 || hdr.totalframes > 12040)
            continue;
        uint32_t address;
        std::memcpy(&address, hdr.paudioramaddr, 4);
        const uint32_t bytes = static_cast<uint32_t>(hdr.totalframes) / 28 * 16;
        if (address > Host::Spu::kRamBytes || Host::Spu::kRamBytes - address < bytes)
            continue;
        // Each 16-byte block keeps its loop flags (byte 1) and plays zeros.
        for (uint32_t b = address; b < address + bytes; b += 16) {
            ram[b] = 0;
            std::memset(ram + b + 2, 0, 14);
        }
        ++silenced;
    }
    SNDSYS_leavecritical();
    return silenced;
}

} // namespace

[[noreturn]] void CaptureCarEffectsRun(const std::string &disc, const std::string &logs,
                                       const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    gLogSound = 1;
    char problem[256];
    for (const auto &[name, value] : {std::pair<const char *, const char *>{"SkipFE", "1"},
                                      {"SkipFEPlayerCar", "vantor"},
                                      {"SkipFERaceID", "l6r_circuit"},
                                      {"SkipFETurboSFX", "vantor"},
                                      {"SkipFENumAICars", "0"},
                                      {"IsSpeechEnabled", "0"},
                                      {"IsAudioStreamingEnabled", "0"}})
        if (!SetConfigSwitch(name, value, problem, sizeof(problem)))
            _exit(13);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    if (!std::getenv("TW_WALK_FRAMES"))
        Host::Gs::SetDrawPixels(false);
    if (!Host::Audio::StartCapture((logs + "/sound.wav").c_str(), problem, sizeof(problem)))
        _exit(15);
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto pass = [&] { run.Passes(1); };
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        pass();
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        _exit(16);
    if (std::getenv("TW_CAR_EFFECTS_SILENT_SQUEAL") && SilenceTheSqueal() < 1)
        _exit(20);
    // The start's camera take, then a second at a standstill.
    for (int i = 0; i < 5 * 60; ++i)
        pass();
    // The camera button once: the bumper view, where the gearbox is heard.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    for (int i = 0; i < 6; ++i)
        pass();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);
    for (int i = 0; i < 6; ++i)
        pass();
    // Full throttle through the gears to 75 mph and a second beyond.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    for (int i = 0; i < 30 * 60 && PlayerMph() < 75.0f; ++i)
        pass();
    if (PlayerMph() < 75.0f)
        _exit(17);
    // A second and a half off the throttle, coasting above 70 mph.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    for (int i = 0; i < 90; ++i)
        pass();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The nitrous held until its shot runs out, then let go.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    bool engaged = false;
    for (int i = 0; i < 10 * 60; ++i) {
        pass();
        const IEngine *engine = PlayerEngine();
        if (!engine)
            _exit(18);
        engaged = engaged || engine->GetNOSCapacity() > 0.0f;
        if (engaged && engine->GetNOSCapacity() <= 0.0f)
            break;
    }
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    if (!engaged)
        _exit(19);
    for (int i = 0; i < 90; ++i)
        pass();
    // Off the throttle, braking hard with the wheel turned: the tyres slide.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32767);
    for (int i = 0; i < 120; ++i)
        pass();
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    for (int i = 0; i < 60; ++i)
        pass();
    Ridero::Save();
    Ridero::StopCapturing();
    Host::Audio::StopCapture();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

constexpr int kRate = Host::Audio::kRate;

// A capture's left channel (16-bit stereo after a 44-byte header).
std::vector<float> LeftChannel(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out;
    for (size_t i = 44; i + 3 < b.size(); i += 4)
        out.push_back(static_cast<float>(
            static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8)));
    return out;
}

// The amplitude of `hz` over `seconds` from `at` (Hann window), 0 outside.
double Amplitude(const std::vector<float> &x, double at, double seconds, double hz) {
    const long first = static_cast<long>(at * kRate), n = static_cast<long>(seconds * kRate);
    if (first < 0 || n < 2 || first + n > static_cast<long>(x.size()))
        return 0.0;
    const double k = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0, sum = 0;
    for (long i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
        sum += w;
        const double s = x[static_cast<size_t>(first + i)] * w + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / sum;
}

// The amplitude of a steady tone of `hz` over a stretch, less what the
// neighbouring frequencies (4 and 8 bins either side) carry of other sounds.
double Tone(const std::vector<float> &x, double at, double seconds, double hz) {
    const double a = Amplitude(x, at, seconds, hz), step = 4.0 / seconds;
    double floor = 0;
    for (double k : {-2.0, -1.0, 1.0, 2.0}) {
        const double n = Amplitude(x, at, seconds, hz + k * step);
        floor += n * n / 4.0;
    }
    return std::sqrt(std::max(0.0, a * a - floor));
}

// The summed power of the tones from lo to hi Hz (every `step`) over a stretch.
double BandPower(const std::vector<float> &x, double at, double seconds, double lo, double hi, double step) {
    double p = 0;
    for (double f = lo; f <= hi; f += step) {
        const double a = Amplitude(x, at, seconds, f);
        p += a * a;
    }
    return p;
}

// Where in the capture a logged line lies ("captured sound at S s"), or -1.
double CapturedAt(const std::string &line) {
    const size_t at = line.find("captured sound at ");
    return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + 18, nullptr);
}

struct Weather {
    double mph, at;
};

std::vector<Weather> WeatherLines(const std::string &out) {
    std::vector<Weather> w;
    for (const std::string &l : Lines(out, "Sound: weather wind: ")) {
        Weather v{std::strtod(l.c_str() + 21, nullptr), CapturedAt(l)};
        if (v.at >= 0)
            w.push_back(v);
    }
    return w;
}

struct Slip {
    int lat[4], lon[4];
    double at;
    // How far a tyre slides past the skid module's threshold (8192), 0..1
    // as the module reads it: sideways, spinning or locked.
    double Level(int t) const {
        const double level =
            std::max({(lat[t] - 8192) / 24575.0, (lon[t] - 8192) / 6144.0, (-lon[t] - 8192) / 24575.0});
        return std::clamp(level, 0.0, 1.0);
    }
    double Level() const { return std::max({Level(0), Level(1), Level(2), Level(3)}); }
};

std::vector<Slip> SlipLines(const std::string &out) {
    std::vector<Slip> s;
    for (const std::string &l : Lines(out, "Sound: skids: ")) {
        Slip v{};
        if (std::sscanf(l.c_str(), "Sound: skids: lat_Slip %d %d %d %d long_Slip %d %d %d %d", &v.lat[0],
                        &v.lat[1], &v.lat[2], &v.lat[3], &v.lon[0], &v.lon[1], &v.lon[2], &v.lon[3]) == 8 &&
            (v.at = CapturedAt(l)) >= 0)
            s.push_back(v);
    }
    return s;
}

std::vector<double> Times(const std::string &out, const std::string &part) {
    std::vector<double> t;
    for (const std::string &l : Lines(out, part))
        if (CapturedAt(l) >= 0)
            t.push_back(CapturedAt(l));
    return t;
}

const char *kSwitches = "--SkipFE 1 --SkipFEPlayerCar vantor --SkipFETurboSFX vantor --SkipFENumAICars 0 "
                        "--SkipFERaceID l6r_circuit --IsSpeechEnabled 0 --IsAudioStreamingEnabled 0";

TEST(CarEffectsRun, TheDrivesWindShiftsNitrousAndSlideAreHeardWhereTheyAreLoggedAndTwoRunsSoundAlike) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureCarEffectsRun, disc, "tw-careffects");
    ASSERT_TRUE(capture.Ended());
    const std::string &logs = capture.Folder.Path;
    const std::string wav = logs + "/replay.wav";
    const ProgramRun replay = RunProgram(kReplayKill + BuildDir() + "/torqueway --headless " + kSwitches +
                                         " --log-sound --replay '" + logs + "' --disc '" + disc +
                                         "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 1000) << Tail(replay.Output);
    const std::string &out = replay.Output;
    const std::vector<float> x = LeftChannel(wav), captured = LeftChannel(logs + "/sound.wav");
    ASSERT_GT(x.size(), static_cast<size_t>(kRate) * 20) << Tail(out);
    // Two runs alike: the capture's sound and sound log are the replay's
    // (which runs on a few frames past the log's end and closes the log).
    ASSERT_LE(captured.size(), x.size());
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), x.begin())) << "the replay sounds otherwise";
    const std::vector<std::string> ours = Lines(out, "Sound: "), theirs = Lines(capture.Output, "Sound: ");
    ASSERT_LE(theirs.size(), ours.size());
    ASSERT_GT(theirs.size(), 1000u);
    for (size_t i = 0; i < theirs.size(); ++i)
        ASSERT_EQ(ours[i], theirs[i]) << "sound log line " << i;
    EXPECT_TRUE(Lines(out, "AUD: ").empty()) << Tail(out);
    // The roots blower's bank in its slot, and its blow-offs as the throttle lifts.
    EXPECT_NE(out.find("sound\\Blower\\ROOTS_07.abk type 4 slot eBANK_SLOT_PLAYER_FORCEDINDUCTION 0 size "),
              std::string::npos)
        << Tail(out);
    EXPECT_FALSE(Lines(out, "Sound: blow-off ").empty()) << Tail(out);

    // The weather wind (a whistle of its own over the rush): its level where
    // the car stands, at 35 mph 0.625 of it and from 70 mph a quarter
    // (within 0.2 dB), the mixer leaving its volume at full.
    const std::vector<Weather> weather = WeatherLines(out);
    ASSERT_GT(weather.size(), 100u) << Tail(out);
    size_t first = 0;
    while (first < weather.size() && !(weather[first].at > 3.0 && weather[first].mph < 0.01))
        ++first;
    ASSERT_LT(first + 20, weather.size()) << "the car stands a while";
    const double still = weather[first].at;
    double hz = 9200, standing = 0;
    for (double f = 9200; f <= 9400; f += 0.5)
        if (const double a = Amplitude(x, still, 1.0, f); a > standing) {
            standing = a;
            hz = f;
        }
    ASSERT_GT(standing, 500.0) << "the whistle is heard at a standstill";
    standing = Tone(x, still, 1.0, hz);
    auto dB = [](double r) { return 20.0 * std::log10(std::max(r, 1e-9)); };
    // Where the logged speed passes 35 mph (the first time).
    size_t at35 = first;
    while (at35 + 1 < weather.size() && weather[at35 + 1].mph < 35.0)
        ++at35;
    ASSERT_LT(at35 + 1, weather.size()) << "the car reaches 35 mph";
    const Weather &a = weather[at35], &b = weather[at35 + 1];
    const double cross = a.at + (b.at - a.at) * (35.0 - a.mph) / (b.mph - a.mph);
    const double mid = Tone(x, cross - 0.1, 0.2, hz) / standing;
    EXPECT_NEAR(dB(mid / 0.625), 0.0, 0.2)
        << "at 35 mph (" << cross << " s): " << mid << " of the standing level";
    // The longest stretch of logged speeds at 70 mph or more before the
    // nitrous (the coast off the throttle).
    const std::vector<double> nitrous = Times(out, "Sound: nitrous ");
    ASSERT_FALSE(nitrous.empty()) << Tail(out);
    size_t from = 0, to = 0;
    for (size_t i = 0; i < weather.size() && weather[i].at < nitrous[0] - 0.1;) {
        size_t j = i;
        while (j < weather.size() && weather[j].mph >= 70.0 && weather[j].at < nitrous[0] - 0.1)
            ++j;
        if (j - i > to - from) {
            from = i;
            to = j;
        }
        i = j + 1;
    }
    ASSERT_GT(to - from, 10u) << "the car holds 70 mph a while";
    const double fast = Tone(x, weather[from].at, weather[to - 1].at - weather[from].at, hz) / standing;
    EXPECT_NEAR(dB(fast / 0.25), 0.0, 0.2)
        << "from 70 mph (" << weather[from].at << " to " << weather[to - 1].at << " s): " << fast
        << " of the standing level";

    // Each logged shift has the gearbox's clunk (its 80-140 Hz band) set in
    // within 25 ms: a 10 ms window four times over the median of the four
    // that end 10 to 25 ms before it.
    const std::vector<double> shifts = Times(out, "Sound: gear shift ");
    EXPECT_GE(shifts.size(), 3u) << Tail(out);
    // Only the start's camera take (before the bumper view) hears no shift.
    EXPECT_LE(Lines(out, "Sound: gear shift up: not heard in view ").size() +
                  Lines(out, "Sound: gear shift down: not heard in view ").size(),
              1u)
        << "the bumper view hears the shifts";
    auto band = [&](double t) { return std::sqrt(BandPower(x, t - 0.005, 0.01, 80, 140, 10)); };
    for (double t : shifts) {
        bool onset = false;
        for (int i = -10; i <= 10 && !onset; ++i) {
            const double d = 0.0025 * i;
            double pre[4] = {band(t + d - 0.03), band(t + d - 0.025), band(t + d - 0.02),
                             band(t + d - 0.015)};
            std::sort(pre, pre + 4);
            onset = band(t + d) > 4.0 * 0.5 * (pre[1] + pre[2]);
        }
        EXPECT_TRUE(onset) << "no clunk within 25 ms of the shift at " << t << " s";
    }

    // The nitrous held: its hiss (the 3-7 kHz band) from the logged start
    // until the logged empty at the shot's end, where it stops and one purge
    // follows; the purge's 0.8 s of noise keeps the band up, then it falls.
    const std::vector<double> starts = Times(out, "Sound: nitrous start"),
                              stops = Times(out, "Sound: nitrous stop"),
                              purges = Times(out, "Sound: nitrous purge"),
                              empties = Times(out, "Sound: nitrous empty: ");
    ASSERT_EQ(starts.size(), 1u) << Tail(out);
    ASSERT_EQ(empties.size(), 1u) << Tail(out);
    ASSERT_EQ(stops.size(), 1u) << Tail(out);
    ASSERT_EQ(purges.size(), 1u) << Tail(out);
    ASSERT_GT(empties[0] - starts[0], 3.0) << "the shot lasts its 4 s";
    EXPECT_GE(stops[0], empties[0]);
    EXPECT_GE(purges[0], empties[0]) << "the purge follows the empty";
    EXPECT_LT(purges[0] - empties[0], 0.05) << "in its frame";
    auto hiss = [&](double t0, double t1) {
        std::vector<double> v;
        for (double t = t0; t + 0.05 <= t1; t += 0.05)
            v.push_back(std::sqrt(BandPower(x, t, 0.05, 3000, 7000, 200)));
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double during = hiss(starts[0] + 1.0, empties[0] - 0.1),
                 ahead = hiss(starts[0] - 1.0, starts[0] - 0.1),
                 purge = hiss(empties[0] + 0.1, empties[0] + 0.7),
                 after = hiss(empties[0] + 0.9, empties[0] + 1.4);
    EXPECT_GT(during, 1.3 * ahead) << "the hiss over what came before";
    EXPECT_GT(purge, 1.3 * after) << "the purge after the empty, then quiet";
    EXPECT_GT(during, 1.3 * after) << "the hiss ends with the empty";

    // The squeal (the 1750-2750 Hz band, where its pitch lies) rises where a
    // tyre slides well past the skid module's threshold and falls back where
    // none slides past it: each stretch of such slides (four lines or more)
    // carries twice the band's level of the lines without any slide within a
    // second before and after it.
    const std::vector<Slip> slips = SlipLines(out);
    ASSERT_GT(slips.size(), 100u) << Tail(out);
    auto squeal = [&](const Slip &sl) { return std::sqrt(BandPower(x, sl.at - 0.05, 0.1, 1750, 2750, 10)); };
    auto calm = [&](size_t i) {
        for (size_t k = i > 3 ? i - 3 : 0; k < std::min(slips.size(), i + 4); ++k)
            if (slips[k].Level() > 0.0)
                return false;
        return true;
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    int stretches = 0;
    for (size_t i = 0; i < slips.size();) {
        size_t j = i;
        while (j < slips.size() && slips[j].Level() >= 0.3)
            ++j;
        if (j - i >= 4) {
            ++stretches;
            std::vector<double> during, before, after;
            for (size_t k = i; k < j; ++k)
                during.push_back(squeal(slips[k]));
            for (size_t k = 0; k < slips.size(); ++k)
                if (calm(k) && slips[k].at < slips[i].at && slips[k].at > slips[i].at - 1.0)
                    before.push_back(squeal(slips[k]));
                else if (calm(k) && slips[k].at > slips[j - 1].at && slips[k].at < slips[j - 1].at + 1.0)
                    after.push_back(squeal(slips[k]));
            ASSERT_FALSE(before.empty() && after.empty())
                << "no calm lines around the slide at " << slips[i].at;
            if (!before.empty()) {
                EXPECT_GT(median(during), 2.0 * median(before)) << "the slide from " << slips[i].at << " s";
            }
            if (!after.empty()) {
                EXPECT_GT(median(during), 2.0 * median(after)) << "the slide to " << slips[j - 1].at << " s";
            }
        }
        i = j + 1;
    }
    EXPECT_GE(stretches, 2) << "the start's wheelspin and the slide";

    // Line by line: the same drive captured again with the squeal's sample
    // silenced; the difference of the two captures is the squeal alone.
    setenv("TW_CAR_EFFECTS_SILENT_SQUEAL", "1", 1);
    const CaptureRun silent(kCaptureCarEffectsRun, disc, "tw-careffects-silent");
    unsetenv("TW_CAR_EFFECTS_SILENT_SQUEAL");
    ASSERT_TRUE(silent.Ended());
    EXPECT_EQ(Lines(silent.Output, "Sound: "), theirs) << "the silenced drive goes as the first";
    const std::vector<float> quiet = LeftChannel(silent.Folder.Path + "/sound.wav");
    ASSERT_EQ(quiet.size(), captured.size());
    auto alone = [&](double t0, double t1) {
        const size_t a = static_cast<size_t>(std::max(0.0, t0) * kRate),
                     b = std::min(captured.size(), static_cast<size_t>(t1 * kRate));
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += static_cast<double>(captured[i] - quiet[i]) * (captured[i] - quiet[i]);
        return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
    };
    // Between two logged lines (three frames) the squeal is silent where
    // neither line has a tyre past the module's threshold, and heard where
    // both have one 1.5 % or more past it (below that the module's volume
    // rounds to nothing); each line's slip as the module reads it.
    int silentWindows = 0, heard = 0;
    for (size_t i = 0; i + 1 < slips.size(); ++i) {
        const double l0 = slips[i].Level(), l1 = slips[i + 1].Level(),
                     e = alone(slips[i].at, slips[i + 1].at);
        if (l0 == 0.0 && l1 == 0.0) {
            ++silentWindows;
            EXPECT_EQ(e, 0.0) << "a squeal with no tyre past the threshold from " << slips[i].at << " s";
        } else if (l0 >= 0.015 && l1 >= 0.015) {
            ++heard;
            EXPECT_GT(e, 20.0) << "no squeal with a tyre " << l0 << " past the threshold from " << slips[i].at
                               << " s";
        }
    }
    EXPECT_GT(silentWindows, 100);
    EXPECT_GT(heard, 50);
}

} // namespace
