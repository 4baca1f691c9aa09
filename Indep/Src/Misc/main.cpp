// The program's entry point: the command line, the disc, the fixed-order
// start-up and the real-time loop.

#include "Host/audio/Audio.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Host/display/Window.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "Misc/CodeOverlay.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/bFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "PSX2Platform.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "Frontend/MemoryCard/MemcardThread.hpp"
#include "QivXSound/SndLog.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include "eventsys/EventSys.hpp"
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The frame limit a headless run gets when it has neither --frames nor --replay. PrintHelp prints
// the same constant, so the help text follows a change here.
constexpr int kDefaultHeadlessFrames = 600;

// What the command line asked for, carried from ParseCommandLine to the start-up steps. The
// pointers point into argv, which lasts as long as the program, so nothing here is owned or freed;
// a null pointer means the option was not given.
struct Options {
    std::string Disc;
    bool Headless = false;
    int Frames = -1; // not given
    const char *CaptureDir = nullptr;
    const char *ReplayDir = nullptr;
    const char *FramesDir = nullptr;
    // Not below 1, as the parser refuses less, so main may divide by it.
    int CaptureEvery = 1;
    const char *SoundFile = nullptr;
    const char *SaveDir = nullptr;
};

// The option list is written by hand and must be kept in step with ParseCommandLine. The
// configuration switches below it come from their table, so a new switch shows up by itself.
void PrintHelp() {
    std::printf("usage: torqueway [options]\n"
                "  --disc PATH        ISO image or directory of the game disc\n"
                "                     (default: disc.iso or disc/ beside the program)\n"
                "  --headless         no window (automatic without a display)\n"
                "  --frames N         stop after N frames; --frames 0: no frame limit, the run goes\n"
                "                     on until the window is closed, a signal or the end of the\n"
                "                     replayed log. Without --frames a headless run stops after\n"
                "                     %d frames, a replay when its log ends. At the limit a load\n"
                "                     in progress finishes first, and a race is unloaded back to\n"
                "                     the front end, except in a run that captures or replays\n"
                "  --capture DIR      record the run into DIR/CaptureRidero.jlg, copied to\n"
                "                     DIR/ReplayRidero.jlg when the run ends (DIR and its\n"
                "                     parents are made when missing)\n"
                "  --replay DIR       replay DIR/ReplayRidero.jlg: the run ends when the log ends\n"
                "                     and says whether every frame's checksums matched\n"
                "  --capture-frames DIR\n"
                "                     write every frame the main loop shows (at most N with\n"
                "                     --frames N) as DIR/frame-00001.png, frame-00002.png, ...\n"
                "                     (DIR and its parents are made when missing); a headless run\n"
                "                     without it draws no pixels, as nobody sees them\n"
                "  --capture-every N  with --capture-frames, write only every Nth frame, named by\n"
                "                     its frame (frame-000N.png, ...); a headless run draws\n"
                "                     pixels only for the frames written\n"
                "  --capture-sound FILE\n"
                "                     write the sound (48,000 Hz, 16-bit) to the WAV file FILE\n"
                "  --save-dir DIR     the memory cards' files (card1, card2) in DIR, made when\n"
                "                     missing (default $XDG_DATA_HOME/torqueway)\n"
                "  --log-chunks       print every chunk handed to a loader or unloader\n"
                "  --log-events       print every event the event queues run, with its fields\n"
                "  --log-sound        print game audio's \"Sound:\" lines: its loading phases,\n"
                "                     load records, bank slots, control states, the music\n"
                "                     library's start, project and events, the speech library's\n"
                "                     start, its bound data, each scheduled speech event with\n"
                "                     its answer and each sample it asks for, and the audio\n"
                "                     pool's high water at the end\n"
                "  --log-streaming    print the track streamer's regions with their track data\n"
                "  --log-memcard      print the memory-card manager's and save files' trace lines\n"
                "  --list-registrations\n"
                "                     print the chunk loaders (registry and fixed table) and the\n"
                "                     factory entries that registered themselves, then exit\n"
                "  --help             this text\n"
                "SIGINT (Ctrl-C) and SIGTERM end a run cleanly at its next frame.\n"
                "exit status: 0 the run ended (a replay: every frame's checksums matched);\n"
                "  1 the disc, a start-up file or the command line was refused; 3 a replay\n"
                "  differs from its log (the loop where it differs is printed); 130 after\n"
                "  SIGINT, 143 after SIGTERM\n"
                "configuration switches (--NAME VALUE):\n",
                kDefaultHeadlessFrames);
    int count = 0;
    const ConfigSwitch *switches = GetConfigSwitches(&count);
    for (int i = 0; i < count; ++i) {
        // A name that occurs again in the table is printed for its first entry only. The scan over
        // the earlier entries is quadratic, which does not matter for one help text.
        bool repeated = false;
        for (int k = 0; k < i; ++k)
            repeated = repeated || std::strcmp(switches[k].Name, switches[i].Name) == 0;
        if (repeated)
            continue;
        char value[32];
        // For a TEXT switch Value is the characters themselves and there is no range to print. For
        // the numeric types it points to the variable, read below as float or int by Type.
        if (switches[i].Type == ConfigSwitch::TEXT) {
            std::printf("  --%-24s %s (default \"%s\")\n", switches[i].Name, switches[i].Meaning,
                        static_cast<const char *>(switches[i].Value));
            continue;
        }
        if (switches[i].Type == ConfigSwitch::FLOAT)
            std::snprintf(value, sizeof(value), "%g",
                          static_cast<double>(*static_cast<float *>(switches[i].Value)));
        else
            std::snprintf(value, sizeof(value), "%d", *static_cast<int *>(switches[i].Value));
        std::printf("  --%-24s %s (%g to %g, default %s)\n", switches[i].Name, switches[i].Meaning,
                    switches[i].Min, switches[i].Max, value);
        if (const ConfigSwitchLimit *limit = GetConfigSwitchLimit(switches[i].Name))
            std::printf("  %-26s not yet above %g: %s\n", "", limit->Above, limit->Missing);
    }
}

// What the units registered from their static initialisers, before any
// start-up step runs. A unit the link dropped is missing here.
void PrintRegistrations() {
    std::vector<unsigned int> ids;
    for (bChunkLoader *bucket : bChunkLoader::sLoaderTable)
        for (bChunkLoader *loader = bucket; loader; loader = loader->Next)
            ids.push_back(loader->ID);
    // The order of the buckets and their chains tells the reader nothing, so the IDs are sorted:
    // two listings can then be compared line by line.
    std::sort(ids.begin(), ids.end());
    for (unsigned int id : ids)
        std::printf("Registrations: chunk loader 0x%08X\n", id);
    for (int i = 0; i < GetNumFixedChunkLoaders(); ++i)
        std::printf("Registrations: fixed chunk loader %d %s\n", i + 1, GetFixedChunkLoaderName(i));
    for (const UCOM::FactoryList::Node *f = UCOM::FactoryList::GetFirst(); f; f = f->mNext) {
        int status = 0;
        // The demangled name is allocated with malloc and freed below. When demangling fails the
        // raw type name is printed instead, and free accepts the null.
        char *name = abi::__cxa_demangle(f->mTypeName(), nullptr, nullptr, &status);
        // The lambda captures nothing, so the name reaches it through this struct and the void
        // pointer handed along with each key.
        struct Context {
            const char *Name;
        } context{status == 0 && name ? name : f->mTypeName()};
        f->mVisitKeys(
            [](uint32_t key, void *c) {
                std::printf("Registrations: factory %s 0x%08X\n", static_cast<Context *>(c)->Name, key);
            },
            &context);
        std::free(name);
    }
    for (const Sim::SubSystem *s = Sim::SubSystem::mHead; s; s = s->mNext)
        std::printf("Registrations: simulation subsystem %s 0x%08X\n", s->mName, s->mSig.GetValue());
}

// Must not return: value() in ParseCommandLine goes on to read the next argument right after
// calling it. Status 1 is the one the help text gives for a refused command line.
[[noreturn]] void Usage(const char *text, const char *arg) {
    std::fprintf(stderr, "torqueway: ERROR: %s \"%s\" (see --help)\n", text, arg);
    std::exit(1);
}

[[noreturn]] void UsageProblem(const char *problem) {
    std::fprintf(stderr, "torqueway: ERROR: %s (see --help)\n", problem);
    std::exit(1);
}

// stat follows symbolic links, so a link to a folder counts as a folder. A missing or unreachable
// path answers false, the same as a path of another kind.
bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds the folder of the running executable through its proc link, so the disc is found whatever
// the working folder is. When the link cannot be read the working folder is used instead.
std::string ProgramDirectory() {
    char path[4096];
    // readlink writes no terminating zero; one byte is kept back for the one set below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string s(path);
    size_t slash = s.rfind('/');
    // "/opt/game/torqueway" gives "/opt/game". A program in the root folder gives an empty string,
    // which still works because InsertDisc appends "/disc.iso" or "/disc" to it.
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// Walks the arguments once, left to right, and a repeated option overwrites the earlier one. The
// log options and configuration switches take effect in their globals at once, while the rest
// waits in Options. --help and --list-registrations exit on the spot, so arguments after them are
// not looked at.
Options ParseCommandLine(int argc, char **argv) {
    Options o;
    Qiv::Memcard::gLogMemcard = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference: taking the value moves i onto it, and the loop's own ++i then
        // passes it. The next argument is taken as it stands, so in "--disc --headless" the second
        // word is the disc path.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                Usage("missing value for", argv[i]);
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            PrintHelp();
            std::exit(0);
        } else if (a == "--disc") {
            o.Disc = value();
        } else if (a == "--headless") {
            o.Headless = true;
        } else if (a == "--frames") {
            const char *text = value();
            double n = 0;
            // The upper limit is the largest int, which a double holds exactly, so the cast below
            // cannot overflow. Negative numbers are refused, which keeps -1 free to mean not
            // given.
            if (!ParseSwitchNumber(text, true, 0, 0x7FFFFFFF, &n)) {
                char problem[160];
                std::snprintf(problem, sizeof(problem), "--frames: \"%s\" is not a whole number from 0 to %d",
                              text, 0x7FFFFFFF);
                UsageProblem(problem);
            }
            o.Frames = static_cast<int>(n);
        } else if (a == "--capture") {
            o.CaptureDir = value();
        } else if (a == "--replay") {
            o.ReplayDir = value();
        } else if (a == "--capture-frames") {
            o.FramesDir = value();
        } else if (a == "--capture-every") {
            const char *text = value();
            double n = 0;
            if (!ParseSwitchNumber(text, true, 1, 100000, &n)) {
                char problem[160];
                std::snprintf(problem, sizeof(problem),
                              "--capture-every: \"%s\" is not a whole number from 1 to 100000", text);
                UsageProblem(problem);
            }
            o.CaptureEvery = static_cast<int>(n);
        } else if (a == "--capture-sound") {
            o.SoundFile = value();
        } else if (a == "--save-dir") {
            o.SaveDir = value();
        } else if (a == "--log-chunks") {
            PrintChunkLoading = 1;
        } else if (a == "--log-events") {
            EventSys::PrintEvents = 1;
        } else if (a == "--log-sound") {
            gLogSound = 1;
        } else if (a == "--log-streaming") {
            PrintStreaming = 1;
        } else if (a == "--log-memcard") {
            Qiv::Memcard::gLogMemcard = true;
        } else if (a == "--list-registrations") {
            PrintRegistrations();
            std::exit(0);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Read before value() moves i on to the switch's value.
            const char *name = argv[i] + 2;
            const char *v = value();
            char problem[256];
            if (!SetConfigSwitch(name, v, problem, sizeof(problem)))
                UsageProblem(problem);
        } else {
            Usage("unknown argument", argv[i]);
        }
    }
    return o;
}

void InsertDisc(const Options &o) {
    std::string disc = o.Disc;
    if (disc.empty()) {
        std::string dir = ProgramDirectory();
        // With both present the image wins over the folder.
        if (IsFile(dir + "/disc.iso"))
            disc = dir + "/disc.iso";
        else if (IsDirectory(dir + "/disc"))
            disc = dir + "/disc";
        else
            PlatformAbort("no disc: neither \"%s/disc.iso\" nor \"%s/disc/\" exists (use --disc)",
                          dir.c_str(), dir.c_str());
    }
    // A folder becomes the root of the host files; a regular file is mounted as a disc image.
    if (IsDirectory(disc)) {
        if (!Host::HostFiles::SetRoot(disc.c_str()))
            PlatformAbort("disc folder \"%s\" cannot be used", disc.c_str());
        bPrintf("Disc: directory \"%s\"\n", disc.c_str());
    } else if (IsFile(disc)) {
        char problem[256] = "";
        if (!Host::Cdvd::InsertImageFile(disc.c_str(), problem, sizeof(problem)))
            PlatformAbort("disc image \"%s\" cannot be mounted: %s", disc.c_str(), problem);
        bPrintf("Disc: image \"%s\"\n", disc.c_str());
    } else {
        PlatformAbort("disc \"%s\" does not exist", disc.c_str());
    }
}

// The card slots' files: an unusable folder stops start-up; a card file that
// fails its checks only empties its slot.
void MountMemoryCards(const Options &o) {
    const char *dir = o.SaveDir ? o.SaveDir : Host::Memcard::DefaultSaveDirectory();
    char problem[512];
    if (!Host::Memcard::SetSaveDirectory(dir, problem, sizeof(problem)))
        PlatformAbort("%s", problem);
    Host::Memcard::Mount();
    for (int port = 0; port < Host::Memcard::kPorts; ++port) {
        char text[768];
        Host::Memcard::Describe(port, text, sizeof(text));
        bPrintf("Memory card %d: %s\n", port + 1, text);
    }
}

// The logs are refused before anything is written: a replay log that is
// not a captured run, or a capture that would write over it.
void StartInputRecording(const Options &o) {
    // The replay is opened first because the capture check below compares against it. Both may run
    // together: a replay can be captured into another folder.
    if (o.ReplayDir) {
        char problem[256];
        if (!Ridero::StartReplaying(o.ReplayDir))
            PlatformAbort("replay log \"%s\" refused: %s", Ridero::GetReplayFilename(), Ridero::GetProblem());
        if (!Ridero::ReplayLogHasHeader(problem, sizeof(problem)))
            PlatformAbort("replay log \"%s\" refused: %s", Ridero::GetReplayFilename(), problem);
    }
    if (o.CaptureDir) {
        if (o.ReplayDir && Ridero::CaptureWouldOverwriteReplay(o.CaptureDir))
            PlatformAbort("--capture \"%s\" would write over the log being replayed, \"%s\"", o.CaptureDir,
                          Ridero::GetReplayFilename());
        std::error_code error;
        // A folder that already exists is no error here. The error_code form keeps a failure from
        // throwing, so it is reported like the others.
        std::filesystem::create_directories(o.CaptureDir, error);
        if (error)
            PlatformAbort("--capture \"%s\": the folder cannot be made: %s", o.CaptureDir,
                          error.message().c_str());
        if (!Ridero::StartCapturing(o.CaptureDir))
            PlatformAbort("capture log \"%s\" %s", Ridero::GetCaptureFilename(), Ridero::GetProblem());
    }
}

// Headless there is no dyno screen: its results are printed instead.
void PrintDynoResults(const MDynoResults &m) {
    bPrintf("Dyno: top speed %.2f mph, 0-60 mph %.3f s, 0-100 mph %.3f s, 60-0 mph %.2f m, 100-0 mph %.3f s, "
            "70-150 mph %.3f s, 60 ft %.3f s, quarter mile %.3f s at %.2f mph\n",
            static_cast<double>(m.fTopSpeed), static_cast<double>(m.fTime0To60),
            static_cast<double>(m.fTime0To100), static_cast<double>(m.fDistance60To0),
            static_cast<double>(m.fTime100To0), static_cast<double>(m.fTime70To150),
            static_cast<double>(m.fTime60Ft), static_cast<double>(m.fTimeQuarterMile),
            static_cast<double>(m.fSpeedQuarterMile));
}

const char *SignalName(int signo) {
    return signo == SIGINT ? "SIGINT" : signo == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace

// Control runs straight down: options, logs, display, sound, disc, cards, StartGame, the loop,
// then the reports and the closing. The settings that make a headless run repeatable stand before
// StartGame, so that start-up already runs under them. The status worked out after the loop goes
// to KernelExitProgram at the end.
int main(int argc, char **argv) {
    // First, so that no library installs handlers of its own for them.
    KernelCatchStopSignals();
    // The program tells its user what it does.
    EnableReleasePrintf = 1;
    Options o = ParseCommandLine(argc, argv);
    StartInputRecording(o);
    // From here on the code asks IsHeadless and not o.Headless, because three things can make a
    // run headless: the option, no display found, or a window that failed to open.
    Host::Display::SetHeadless(o.Headless || Host::Display::DetectHeadless());
    if (!Host::Display::IsHeadless()) {
        // At the display's 4:3; the user may resize it.
        if (Host::Display::OpenWindow("Torqueway", 640, 480)) {
            bPrintf("Display: window open\n");
        } else {
            bPrintf("Display: no window can be opened; running headless\n");
            Host::Display::SetHeadless(true);
        }
    }
    // The sound device goes with a window, so a headless run does not open one. A missing device
    // is only reported, and the run goes on.
    if (Host::Display::IsWindowOpen()) {
        char problem[256];
        if (Host::Audio::OpenDevice(problem, sizeof(problem)))
            bPrintf("Audio: device open\n");
        else
            bPrintf("Audio: no audio device (%s); the sound is not heard\n", problem);
    }
    // Does not depend on the device: a headless run can write its sound too. Failure stops the
    // program here, since the user asked for this file.
    if (o.SoundFile) {
        char problem[256];
        if (!Host::Audio::StartCapture(o.SoundFile, problem, sizeof(problem)))
            PlatformAbort("--capture-sound: %s", problem);
    }
    // A headless run takes no measured time, so the same command runs the
    // same way: loads come back in a fixed pass, sample transfers in a fixed
    // sound tick, searches count their steps.
    bFileServiceWaitsForReads = Host::Display::IsHeadless() ? 1 : 0;
    Snd::gRunsRepeat = Host::Display::IsHeadless() ? 1 : 0;
    // At 0.00025 ms a step, 4,000 steps count as one millisecond. With a window the value is 0.
    AStarSearch::CountedStepMs = Host::Display::IsHeadless() ? 0.00025f : 0.0f;
    // Nobody sees a headless run's frames unless they are written, from
    // the start-up's on.
    if (Host::Display::IsHeadless() && !o.FramesDir) {
        Host::Gs::SetDrawPixels(false);
        bPrintf("Display: headless without --capture-frames: the GS draws no pixels\n");
    }
    InsertDisc(o);
    MountMemoryCards(o);
    // The disc and the cards are in place by now, so start-up can read its files from the disc.
    StartGame(argc, argv);
    if (Host::Display::IsHeadless())
        Zodeze::Handler::StaticHandler<MDynoResults>(&PrintDynoResults)._AddToPort("yo");
    // The length of one video field: 20 ms at PAL's 50 a second, otherwise 1000/60, about 16.67
    // ms. The main loop gets it only in a headless run.
    float fieldMs = GetVideoMode() == MODE_PAL ? 20.0f : 1000.0f / 60.0f;
    int frames = o.Frames;
    // After this block 0 means no limit and a positive number is the limit. Without --frames a
    // windowed run or a replay gets 0 and a plain headless run 600; an explicit --frames 0 stays
    // unlimited even headless.
    if (frames < 0) {
        frames = 0;
        if (Host::Display::IsHeadless() && !o.ReplayDir) {
            // Nothing can end a headless front end yet (no screens, no input to
            // quit with), so a plain run stops by itself.
            frames = kDefaultHeadlessFrames;
            bPrintf("torqueway: headless run without --frames: stopping after %d frames\n", frames);
        }
    }
    Host::Display::SetCaptureEvery(o.CaptureEvery);
    // The limit passed on counts pictures, not frames run: --frames 600 with --capture-every 10
    // gives 60. Without a frame limit it is 0.
    if (o.FramesDir &&
        !Host::Display::StartCapture(o.FramesDir, frames > 0 ? frames / o.CaptureEvery : frames))
        PlatformAbort("the frame directory \"%s\" cannot be used", o.FramesDir);
    // A captured or replayed run is not to have a race unloaded at the frame limit, so the loop
    // gets the negation of this; the help text for --frames describes the same exception.
    const bool recording = Ridero::IsCapturing() || Ridero::IsReplaying();
    // Headless, the loop gets one fixed field length as its time step, so the result does not hang
    // on the host's speed. With a window it gets 0 instead.
    MainLoopEnd end = RunMainLoop(frames, Host::Display::IsHeadless() ? fieldMs : 0.0f, !recording);
    int status = 0;
    if (o.FramesDir) {
        Host::Display::StopCapture();
        bPrintf("Display: %d frames written to \"%s\"\n", Host::Display::CapturedFrames(), o.FramesDir);
    }
    // The verdict becomes the exit status: 0 for a match, 3 for a difference, as the help text
    // lists.
    if (o.ReplayDir) {
        Ridero::StopReplaying();
        status = Ridero::PrintReplayVerdict();
    }
    // The recorder's own state is asked instead of o.CaptureDir, so a capture that is no longer
    // running is left alone. Save comes first, while the capture is still active.
    if (Ridero::IsCapturing()) {
        Ridero::Save();
        Ridero::StopCapturing();
    }
    // What the drawing cost in work: none of it without pixels.
    bPrintf("torqueway: the GS set up %llu primitive(s), the VU1 ran %llu strip program(s)\n",
            static_cast<unsigned long long>(Host::Gs::PrimitivesDrawn()),
            static_cast<unsigned long long>(Host::Vu::PixelProgramsRun()));
    const char *state = GetGameFlowStateName(TheGameFlowManager.GetState());
    const unsigned int fields = FrameCounter;
    if (end == MAINLOOP_END_SIGNAL) {
        bPrintf("torqueway: stopped by %s in %s (loop %d, %u fields)\n", SignalName(KernelGetStopSignal()),
                state, RealLoopCounter, fields);
        // The shell's convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. This
        // replaces a replay's verdict, since a replay cut short has not been compared to the end
        // of its log.
        status = 128 + KernelGetStopSignal();
    } else {
        bPrintf("torqueway: stopped in %s (loop %d, %u fields)\n", state, RealLoopCounter, fields);
    }
    // What the run left of the main pool, and whether a race still holds
    // the code overlay's pool (each race's unload closes it, and names the
    // blocks left in it as leaked).
    bPrintf("torqueway: main pool %d byte(s) free, the code overlay's pool %s\n", bCountFreeMemory(0),
            CodeOverlayMemoryPoolNumber != 0 ? "open" : "closed");
    // Where a race that is still running left the players' cars.
    int player = 0;
    for (const IVehicle *v : IVehicle::GetList(VEHICLE_PLAYERS)) {
        const UMath::Vector3 &p = v->GetPosition();
        bPrintf("torqueway: player %d's car at (%.2f, %.2f, %.2f)\n", ++player, static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
    }
    SndLog("audio pool high water %d of %d bytes (%d block(s) from the main pool)",
           gAudioMemoryManager.HighWater(), gAudioMemoryManager.GetMemoryPoolSize(),
           gAudioMemoryManager.Fallbacks());
    // SNDSYS_restore does the shutting down and the message only shows the number it returns, so
    // the call must stay even if the message goes. It runs only for a sound system that was
    // started.
    if (Snd::System::IsInited())
        bPrintf("torqueway: sound stopped (heap high water %d%%)\n", SNDSYS_restore());
    // The recording ends after the sound system has stopped, and its length is read after that, so
    // the printed count is the final one.
    if (o.SoundFile) {
        Host::Audio::StopCapture();
        // This counts sample frames and hides the frame limit of the same name above. One frame
        // holds one sample per channel, so 96,000 of them at 48,000 Hz print as 2.00 s whatever
        // the channel count.
        const uint64_t frames = Host::Audio::CapturedFrames();
        bPrintf("Audio: %llu frames (%.2f s, %d channel(s)) written to \"%s\"\n",
                static_cast<unsigned long long>(frames), static_cast<double>(frames) / Host::Audio::kRate,
                Host::Audio::CapturedChannels(), o.SoundFile);
    }
    // The underruns are read while the device is still open.
    if (Host::Audio::IsDeviceOpen()) {
        bPrintf("Audio: %llu underrun(s)\n", static_cast<unsigned long long>(Host::Audio::Underruns()));
        Host::Audio::CloseDevice();
    }
    if (Host::Display::IsWindowOpen()) {
        bPrintf("Display: %u frames presented\n", Host::Display::GetPresentedFrames());
        Host::Display::CloseWindow();
    }
    // Device and clock threads still run: end without static destructors.
    KernelExitProgram(status);
}
