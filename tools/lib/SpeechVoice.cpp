// The announcer's lines spoken with espeak-ng.

#include "tools/lib/SpeechVoice.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SpeechVoice {

namespace fs = std::filesystem;

// Gives the same text that ReadLines stores as a map key, so "Foo" with value 3 is looked up as
// "Foo@3". Zero is a real value ("Foo@0"). ReadLines keeps digits as written, so a line meant for
// value 7 must say "@7" and not "@07".
std::string Key(const std::string &event, long value) {
    return value < 0 ? event : event + "@" + std::to_string(value);
}

// Stops at the first bad line and leaves in `out` what was read before it. Line numbers in errors
// start at 1 and count blank and comment lines too.
bool ReadLines(const std::vector<std::string> &text, Lines &out, std::string &error) {
    out.clear();
    for (size_t n = 0; n < text.size(); ++n) {
        const std::string &l = text[n];
        const char *blank = " \t\r";
        const size_t from = l.find_first_not_of(blank);
        if (from == std::string::npos || l[from] == '#')
            continue;
        const size_t gap = l.find_first_of(blank, from);
        const size_t said = gap == std::string::npos ? std::string::npos : l.find_first_not_of(blank, gap);
        const std::string at = "line " + std::to_string(n + 1) + ": ";
        if (said == std::string::npos) {
            error = at + "expected \"EVENT TEXT\" or \"EVENT@VALUE TEXT\"";
            return false;
        }
        const std::string key = l.substr(from, gap - from);
        // Refused here are "@3" (no event), "Foo@" (no value), and "Foo@-1" or "Foo@1@2"
        // (something other than digits after the first sign).
        const size_t sign = key.find('@');
        if (sign == 0 || (sign != std::string::npos &&
                          (sign + 1 == key.size() ||
                           key.find_first_not_of("0123456789", sign + 1) != std::string::npos))) {
            error = at + "cannot read \"" + key + "\" (EVENT or EVENT@VALUE)";
            return false;
        }
        std::string words = l.substr(said);
        // `said` points at a character that is not blank, so the search finds one. The carriage
        // return of a CRLF file goes with the trailing blanks.
        words.erase(words.find_last_not_of(blank) + 1);
        if (words.find_first_of("\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f") != std::string::npos) {
            error = at + "the text holds a control character";
            return false;
        }
        // Repeats are looked for under one key, so two events may share a text.
        std::vector<std::string> &texts = out[key];
        if (std::find(texts.begin(), texts.end(), words) != texts.end()) {
            error = at + key + " says \"" + words + "\" twice";
            return false;
        }
        texts.push_back(words);
    }
    return true;
}

namespace {

uint32_t U32(const uint8_t *p) {
    // The top byte is widened to unsigned before the shift, because 0x80 or more shifted by 24
    // would not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

// Walks the chunks after the 12-byte RIFF header and ends at the first data chunk, which needs the
// format chunk before it to know its channels. Other chunks are stepped over. `rate` may already
// be set when the result is false.
bool ReadWave(const uint8_t *data, size_t size, std::vector<int16_t> &mono, int &rate, std::string &error) {
    mono.clear();
    rate = 0;
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int channels = 0, bits = 0;
    bool format = false;
    // Eight bytes must remain for a chunk's name and size, which also keeps `size - body` from
    // going below zero.
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t n = U32(data + at + 4);
        const size_t body = at + 8;
        // A stream written to a pipe gives its data chunk the largest size:
        // the bytes that are there are its.
        const size_t have = std::min<size_t>(n, size - body);
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (have < 16) {
                error = "the format chunk is " + std::to_string(have) + " bytes";
                return false;
            }
            const uint16_t tag = U16(data + body);
            channels = U16(data + body + 2);
            rate = static_cast<int>(U32(data + body + 4));
            bits = U16(data + body + 14);
            if (tag != 1 || bits != 16 || channels < 1 || channels > 8 || rate < 1000 || rate > 192000) {
                error = "not 16-bit PCM of 1 to 8 channels at 1,000 to 192,000 Hz (format " +
                        std::to_string(tag) + ", " + std::to_string(bits) + " bits, " +
                        std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz)";
                return false;
            }
            format = true;
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            if (!format) {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            // A partial last frame is dropped: 10 bytes of stereo make 10 / 4 = 2 frames.
            const size_t frames = have / (2u * static_cast<size_t>(channels));
            mono.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                long sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum +=
                        static_cast<int16_t>(U16(data + body + 2 * (f * static_cast<size_t>(channels) + c)));
                mono[f] = static_cast<int16_t>(sum / channels);
            }
            return true;
        }
        // A chunk that claims more bytes than remain has nothing after it to step to.
        if (n > size - body)
            break;
        // RIFF pads chunks to an even length: a body of 5 bytes moves on by 6.
        at = body + n + (n & 1);
    }
    error = format ? "no data chunk" : "no format chunk";
    return false;
}

// Linear interpolation from the first input sample to the last. Three samples taken from 11,025 to
// 22,050 Hz give 2 * 2 + 1 = 5, read at positions 0, 0.5, 1, 1.5 and 2. The early return also
// keeps an empty input away from `size() - 1`.
std::vector<int16_t> Resampled(const std::vector<int16_t> &x, int from, int to) {
    if (from == to || from <= 0 || to <= 0 || x.empty())
        return x;
    std::vector<int16_t> out;
    const size_t n = static_cast<size_t>(static_cast<double>(x.size() - 1) * to / from) + 1;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * from / to;
        const size_t k = std::min(static_cast<size_t>(t), x.size() - 1);
        const double v = k + 1 < x.size() ? x[k] + (t - static_cast<double>(k)) * (x[k + 1] - x[k]) : x[k];
        out.push_back(static_cast<int16_t>(std::lround(v)));
    }
    return out;
}

namespace {

// Runs the program with its arguments (no shell), its output to /dev/null.
int Run(const std::vector<std::string> &args, std::string *out = nullptr) {
    // Returns the exit status, or -1 when the program could not be started or did not exit
    // normally. A failed exec shows as status 127. `args` needs at least the program's name.
    int pipefd[2] = {-1, -1};
    if (out && pipe(pipefd) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (out) {
            dup2(pipefd[1], 1);
            close(pipefd[0]);
            close(pipefd[1]);
        } else if (null >= 0) {
            dup2(null, 1);
        }
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit leaves the parent's copied stdio buffers unflushed and its exit handlers unrun.
        _exit(127);
    }
    if (out) {
        // The parent's write end must be closed before reading, or the read would never see the
        // end of the output. Reading comes before waitpid because a child blocked on a full pipe
        // would not exit.
        close(pipefd[1]);
        char buf[256];
        for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
            out->append(buf, static_cast<size_t>(n));
        close(pipefd[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// FNV-1a, 64 bits.
uint64_t Hash(const std::string &s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// An empty file counts as read; ReadWave then refuses it.
bool ReadBytes(const fs::path &p, std::vector<uint8_t> &out) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

bool Available() {
    std::string out;
    return Run({kProgram, "--version"}, &out) == 0 && !out.empty();
}

std::string Version() {
    std::string out;
    if (Run({kProgram, "--version"}, &out) != 0)
        return "";
    return out.substr(0, out.find('\n'));
}

// Looks for the cached WAVE file first and runs the program when it cannot be read. The cache
// holds the program's own output: resampling, trimming and scaling are redone on each call, so
// changing kRate or kPeak needs no new cache, while a new voice, speed, pitch, amplitude or
// version gives another file name.
bool Speak(const std::string &text, const std::string &cache, const std::string &version,
           std::vector<int16_t> &pcm, std::string &error) {
    std::ostringstream settings;
    settings << version << '|' << kVoice << '|' << kWordsPerMinute << '|' << kPitch << '|' << kAmplitude
             << '|' << text;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Hash(settings.str())));
    std::error_code ec;
    fs::create_directories(cache, ec);
    const fs::path wave = fs::path(cache) / (std::string(name) + ".wav");
    std::vector<uint8_t> bytes;
    if (!ReadBytes(wave, bytes)) {
        // Said into a file of this process's own, then moved in whole, so
        // that builds side by side never read half a line.
        const std::string own = std::string(name) + "." + std::to_string(getpid());
        const fs::path said = fs::path(cache) / (own + ".wav"), words = fs::path(cache) / (own + ".txt");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program opens it.
        std::ofstream(words, std::ios::binary) << text;
        const int status =
            Run({kProgram, "-v", kVoice, "-s", std::to_string(kWordsPerMinute), "-p", std::to_string(kPitch),
                 "-a", std::to_string(kAmplitude), "-w", said.string(), "-f", words.string()});
        fs::remove(words, ec);
        if (status != 0 || !ReadBytes(said, bytes)) {
            fs::remove(said, ec);
            error = std::string(kProgram) + " could not say \"" + text + "\" (status " +
                    std::to_string(status) + ")";
            return false;
        }
        // A failed rename costs the cache entry and not the line, since its bytes are already in
        // memory.
        fs::rename(said, wave, ec);
        if (ec)
            fs::remove(said, ec);
    }
    int rate = 0;
    std::vector<int16_t> mono;
    std::string problem;
    if (!ReadWave(bytes.data(), bytes.size(), mono, rate, problem)) {
        // Removing the unreadable file lets the next call say the line again instead of meeting
        // the same bytes.
        fs::remove(wave, ec);
        error = "the line \"" + text + "\" as said (" + wave.string() + "): " + problem;
        return false;
    }
    mono = Resampled(mono, rate, kRate);
    // Quiet ends cut, 10 ms kept each side.
    constexpr int kQuiet = 64, kKeep = kRate / 100;
    size_t first = 0, last = mono.size();
    while (first < last && std::abs(mono[first]) < kQuiet)
        ++first;
    while (last > first && std::abs(mono[last - 1]) < kQuiet)
        --last;
    // Tested before the margins are added, which would make a silent line look as if it held
    // sound.
    if (first == last) {
        error = "the line \"" + text + "\" was said as silence";
        return false;
    }
    // kKeep is 220 samples: a first loud sample at 1000 starts the cut at 780, one at 100 starts
    // it at 0.
    first = first > static_cast<size_t>(kKeep) ? first - kKeep : 0;
    last = std::min(mono.size(), last + kKeep);
    pcm.assign(mono.begin() + static_cast<long>(first), mono.begin() + static_cast<long>(last));
    int peak = 1;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    // With a peak of 12000, a sample of -6000 becomes -6000 * 24000 / 12000 = -12000. Multiplying
    // first keeps the precision that an integer ratio would lose.
    for (int16_t &v : pcm)
        v = static_cast<int16_t>(static_cast<long>(v) * kPeak / peak);
    return true;
}

} // namespace SpeechVoice
