// Plays a movie of a disc through the movie player (its facade, stream
// player, codecs and the sound library), one main-loop pass per field of the
// main loop's fixed step, and writes its pictures as PNG files and its sound
// as a WAV file.
//
//   movieplay DISC MOVIE --headless [--frames DIR] [--wav FILE] [--fields N]
//
// DISC is a disc image (such as <build>/disc.iso); MOVIE a movie's name on
// it (such as MOVIES\ATTRACT_ENGLISH_PAL.MPC). Every field's picture goes to
// DIR/frame-00001.png, ... (only while the movie shows one). The run ends
// with the movie, or after N fields (default 1800).

#include "Host/audio/Audio.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Host/display/FrameCapture.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "MoviePlayer/MoviePlayerImplBase.hpp"
#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndi.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string &what) {
    std::fprintf(stderr, "movieplay: %s\n", what.c_str());
    std::exit(1);
}

bool StartSound() {
    const int heapSize = 0x29000;
    void *heap = bMalloc(heapSize, bMemoryAlignmentFlags(64));
    Snd::System::SetOutputMode(Snd::OUTPUTMODE_STEREO);
    Snd::System::SetOutputSampleRate(Snd::DEVICE_MAIN, 48000);
    Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, heapSize);
    Snd::System::SetVoices(Snd::DEVICE_MAIN, 12);
    return Snd::System::Init(0x90A00) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || !std::strcmp(argv[1], "--help")) {
        std::printf("usage: movieplay DISC MOVIE --headless [--frames DIR] [--wav FILE] [--fields N]\n");
        return argc < 3 ? 1 : 0;
    }
    const char *disc = argv[1];
    const char *movie = argv[2];
    const char *framesDir = nullptr, *wav = nullptr;
    bool headless = false;
    int fields = 1800;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") {
            headless = true;
            continue;
        }
        if (i + 1 >= argc)
            Fail("missing value for " + a);
        const char *v = argv[++i];
        if (a == "--frames")
            framesDir = v;
        else if (a == "--wav")
            wav = v;
        else if (a == "--fields" && std::atoi(v) > 0)
            fields = std::atoi(v);
        else
            Fail("cannot read \"" + a + " " + v + "\"");
    }
    if (!headless)
        Fail("only --headless runs are made: the game shows movies in its window");
    THREAD_init();
    TIMER_setvideomode(1);
    TIMER_init(100);
    bInitSharedStringPool(256 * 1024);
    char problem[256] = "";
    if (!Host::Cdvd::InsertImageFile(disc, problem, sizeof(problem)))
        Fail(std::string("\"") + disc + "\" cannot be read: " + problem);
    sceCdInit(CDVD_INIT_INIT);
    FILESYSOPTS o = gFileSysOpts;
    o.DiscType = 2;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    if (FILE_init(nullptr, 0) != 1 || bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\") != 1)
        Fail(std::string("\"") + disc + "\" is not a disc of the game");
    if (!bFileExists(movie))
        Fail(std::string("the disc has no \"") + movie + "\"");
    if (!StartSound())
        Fail("the sound library did not start");
    if (wav && !Host::Audio::StartCapture(wav, problem, sizeof(problem)))
        Fail(problem);
    if (framesDir)
        std::filesystem::create_directories(framesDir);
    MoviePlayer::Settings s;
    s.type = eMPC;
    std::snprintf(s.filename, sizeof s.filename, "%s", movie);
    MoviePlayer::Initialize(s, 0);
    MoviePlayer::Play("");
    if (!MoviePlayer::IsMoviePlaying())
        Fail(std::string("\"") + movie + "\" shows no picture");
    // The movie's fields at the PAL step of the main loop.
    const float field = 1.0f / 50.0f;
    uint64_t granted = 0;
    int written = 0, shown = 0;
    for (int f = 0; f < fields && MoviePlayer::gPlayer; ++f) {
        TextureInfo *t = MoviePlayer::IsMoviePlaying() ? MoviePlayer::GetTexture(0) : nullptr;
        if (t && RCMPDecodeBuffer) {
            ++shown;
            if (framesDir) {
                Host::Display::Picture p;
                p.Width = static_cast<uint32_t>(t->Width);
                p.Height = static_cast<uint32_t>(t->Height);
                p.Pixels.assign(RCMPDecodeBuffer, RCMPDecodeBuffer + p.Width * p.Height);
                for (uint32_t &px : p.Pixels)
                    px |= 0xFF000000u;
                // VP6 pictures are kept bottom row first.
                if (MoviePlayer::GetVideoFormat() == eVP6)
                    for (uint32_t r = 0; r < p.Height / 2; ++r)
                        std::swap_ranges(p.Pixels.begin() + r * p.Width, p.Pixels.begin() + (r + 1) * p.Width,
                                         p.Pixels.begin() + (p.Height - 1 - r) * p.Width);
                char path[4096];
                std::snprintf(path, sizeof path, "%s/frame-%05d.png", framesDir, ++written);
                if (!Host::Display::WritePng(path, p))
                    Fail(std::string("cannot write ") + path);
            }
        }
        // The sound library takes what the stream has, then the driver plays the field.
        SNDSYS_service();
        const uint64_t due = static_cast<uint64_t>((f + 1) * field * 93.75f);
        if (due > granted) {
            Host::Audio::AdvanceTicks(static_cast<int>(due - granted));
            granted = due;
        }
        RealTimeElapsed = field;
        AdvanceRealTime();
        MoviePlayer::Update();
    }
    const bool ended = !MoviePlayer::gPlayer;
    MoviePlayer::Shutdown();
    if (wav)
        Host::Audio::StopCapture();
    std::printf("movieplay: %s: %d fields with a picture, %s\n", movie, shown,
                ended ? "the movie ended" : "stopped before its end");
    return 0;
}
