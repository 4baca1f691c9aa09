/*
 * Records the values a run depends on as a stream of small tagged entries, and feeds them back so
 * that a later run can repeat it. The log carries no names or index: a replay works only while the
 * run asks for the same channels in the order they were captured. StartReplaying and
 * StartCapturing open the logs, InitRidero then passes the header, and from there the AddOrGetData
 * calls read, write or do both. RideroBuffer keeps a window of the log in memory with positions
 * counted from the start of the file. VerifyRideroChecksum compares each frame with the log, and
 * gReport keeps the first difference for PrintReplayVerdict.
 */
#include "Misc/Ridero.hpp"

#include "Frontend/FEPackageManager.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

// The logs are files of the PC beside the run, not files of the disc.

const RideroChannelInfo JyxRideroChannelInfoTable[RIDERO_NUM_CHANNELS] = {
    {RIDERO_CHANNEL_NONE, "RIDERO_CHANNEL_NONE", 0, 0},
    {RIDERO_CHANNEL_CONFIG, "RIDERO_CHANNEL_CONFIG", 0, 0},
    {RIDERO_CHANNEL_JOYEVENTS, "RIDERO_CHANNEL_JOYEVENTS", 0, 0},
    {RIDERO_CHANNEL_TIMESTEP, "RIDERO_CHANNEL_TIMESTEP", 16, 0},
    {RIDERO_CHANNEL_CHECKSUM, "RIDERO_CHANNEL_CHECKSUM", 0, 0},
    {RIDERO_CHANNEL_LOOP_COUNTER, "RIDERO_CHANNEL_LOOP_COUNTER", 0, 0},
    {RIDERO_CHANNEL_QUEUEDFILE_STATUS, "RIDERO_CHANNEL_QUEUEDFILE_STATUS", 16, 0},
    {RIDERO_CHANNEL_QUEUEDFILENAME, "RIDERO_CHANNEL_QUEUEDFILENAME", 0, 0},
    {RIDERO_CHANNEL_MOVIE_PLAYER_STATUS, "RIDERO_CHANNEL_MOVIE_PLAYER_STATUS", 0, 0},
    {RIDERO_CHANNEL_MEMORY_CARD, "RIDERO_CHANNEL_MEMORY_CARD", 0, 0},
    {RIDERO_CHANNEL_RANDOM, "RIDERO_CHANNEL_RANDOM", 0, 0},
    {RIDERO_CHANNEL_PRINTF, "RIDERO_CHANNEL_PRINTF", 0, 1},
    {RIDERO_CHANNEL_SOUND_LOADING, "RIDERO_CHANNEL_SOUND_LOADING", 0, 0},
    {RIDERO_CHANNEL_PATHFINDER_TIMEOUT, "RIDERO_CHANNEL_PATHFINDER_TIMEOUT", 0, 0},
    {RIDERO_CHANNEL_STRING, "RIDERO_CHANNEL_STRING", 0, 0},
};

// The two flags are independent. With both set, values come from the replayed log and are written
// to the captured one.
bool Ridero::ReplayingFlag = false;
bool Ridero::CapturingFlag = false;
// Each buffer is owned here from its Start call to its Stop call. GetData can itself stop the
// replay and free the buffer, so code that has called it must test ReplayingFlag again before
// using the pointer.
RideroBuffer *Ridero::pReplayingBuffer = nullptr;
RideroBuffer *Ridero::pCapturingBuffer = nullptr;
// A copy of the whole replay log, read with its own position, so scanning it does not move the
// replay.
uint8_t *Ridero::pReadAheadBuffer = nullptr;
int Ridero::ReadAheadBufferSize = 0;
int Ridero::ReadAheadBufferPosition = 0;
bool Ridero::JuiceReplayFlag = false;
int Ridero::NumPrintBytesCaptured = 0;

// Two byte counters with their start times, used in turn by Throttle.
int RideroThrottleCounter[2];
unsigned int RideroThrottleTicks[2];
int CurrentRideroThrottleBuffer;
// Set to nonzero to request a save; ServiceRidero carries it out and clears it.
int SaveRidero = 0;

namespace {

char gCapturePath[512] = "CaptureRidero.jlg";
char gReplayPath[512] = "ReplayRidero.jlg";
// Where Save copies the capture: the replay log of the capture's folder,
// which is not the log being replayed when a run does both.
char gSavePath[512] = "ReplayRidero.jlg";
// The reason for the last failed start. A later success does not clear it, so it means something
// only right after a failure.
char gProblem[512] = "";
// Once Result has left RUNNING it is not overwritten until the next StartReplaying, so the first
// difference is the one reported. It lives outside the replay buffer and therefore outlasts
// StopReplaying.
RideroReplayReport gReport = {RideroReplayReport::NONE, 0, 0, 0, 0, 0, 0, 0};

void Problem(const char *format, ...) {
    va_list args;
    va_start(args, format);
    bVSNPrintf(gProblem, sizeof(gProblem), format, args);
    va_end(args);
}

// Flush or refill margin in bytes. An entry takes at most 5 bytes (a header and 4 of data), so
// keeping this much free, or loaded, means that no entry is cut by the end of the window.
constexpr int kLowWater = 256;

// The range test comes first because the channel is used as an index into the table.
bool IsReadAheadOnly(int channel) {
    return channel >= 0 && channel < RIDERO_NUM_CHANNELS && JyxRideroChannelInfoTable[channel].ReadAheadOnly;
}

// A null or empty directory gives the bare name, which is a file of the current directory.
void JoinPath(char *out, int size, const char *directory, const char *name) {
    if (!directory || !*directory)
        bSNPrintf(out, size, "%s", name);
    else
        bSNPrintf(out, size, "%s/%s", directory, name);
}

// Leaves the stream at its start again; LoadReadAheadBuffer reads straight on from there.
long FileSizeOf(FILE *f) {
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n;
}

// Returns the bytes read, fewer than asked at the end of the file, or -1 when the file cannot be
// opened or positioned.
int ReadFileAt(const char *path, int position, void *buffer, int size) {
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    int got = -1;
    if (std::fseek(f, position, SEEK_SET) == 0)
        got = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(size), f));
    std::fclose(f);
    return got;
}

// The file is opened and closed for each write, so a flushed part is out of the stream's buffer at
// once and Save can read the capture while it is still running.
bool AppendToFile(const char *path, const void *data, int size) {
    FILE *f = std::fopen(path, "ab");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered data may fail only when it is written out at the close.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Null when memory runs out; the callers test for it before using the buffer.
RideroBuffer *NewBuffer() {
    void *p = bMalloc(static_cast<int>(sizeof(RideroBuffer)), 0);
    if (!p)
        return nullptr;
    return new (p) RideroBuffer();
}

// bFree runs no destructor, so RideroBuffer must not come to own anything that needs one. The
// caller's pointer is cleared through the reference, and a null one is accepted.
void DeleteBuffer(RideroBuffer *&buffer) {
    if (buffer)
        bFree(buffer);
    buffer = nullptr;
}

// Limits the capture rate. When the current counter passes 2048 bytes, the thread yields until the
// ticker difference since that counter was started reaches 30, then the other counter starts from
// zero with a fresh time. A slow writer never waits, since its 30 have passed before the counter
// fills.
void Throttle(int bytes) {
    int &counter = RideroThrottleCounter[CurrentRideroThrottleBuffer];
    counter += bytes;
    if (counter > 2048) {
        unsigned int stamp = RideroThrottleTicks[CurrentRideroThrottleBuffer];
        while (bGetTickerDifference(stamp) < 30.0f)
            bThreadYield(1);
        CurrentRideroThrottleBuffer ^= 1;
        RideroThrottleCounter[CurrentRideroThrottleBuffer] = 0;
        RideroThrottleTicks[CurrentRideroThrottleBuffer] = bGetTicker();
    }
}

} // namespace

// Decodes one entry: the low four bits of the first byte are the channel, the high four the number
// of data bytes, which follow lowest first. The bytes 24 34 12 (hex) give channel 4, size 2, value
// 0x1234 and a return of 3. Zero means a bad entry or one cut off by the end of the input, and
// then the output entry is left untouched.
int GetEntry(RideroBufferEntry *entry, const uint8_t *bytes, int available) {
    if (available < 1)
        return 0;
    int channel = bytes[0] & 15;
    int n = bytes[0] >> 4;
    // The size is tested against the available bytes before any data byte is read. A size of 0 is
    // valid and gives the value 0.
    if (n > 4 || channel == RIDERO_CHANNEL_NONE || channel >= RIDERO_NUM_CHANNELS || 1 + n > available)
        return 0;
    unsigned int value = 0;
    for (int i = 0; i < n; ++i)
        value |= static_cast<unsigned int>(bytes[1 + i]) << (8 * i);
    entry->ChannelNumber = channel;
    entry->DataSize = n;
    entry->Data = value;
    return 1 + n;
}

bool RideroBuffer::InitCapture(const char *path) {
    CurrentPosition = NumBytesInBuffer = CurrentLoadPosition = BufferStartPosition = TopPosition = 0;
    bSNPrintf(Filename, sizeof(Filename), "%s", path);
    // Creates or empties the file; SaveBuffer only appends, so an old capture would otherwise stay
    // in front of the new one.
    FILE *f = std::fopen(Filename, "wb");
    if (!f) {
        Problem("cannot be created (%s)", std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

// Checks the whole log window by window, then loads the first part. An empty file passes here with
// TopPosition 0; ReplayLogHasHeader is what reports it.
bool RideroBuffer::InitReplay(const char *path) {
    CurrentPosition = NumBytesInBuffer = CurrentLoadPosition = BufferStartPosition = TopPosition = 0;
    bSNPrintf(Filename, sizeof(Filename), "%s", path);
    FILE *f = std::fopen(Filename, "rb");
    if (!f) {
        Problem("cannot be opened (%s)", std::strerror(errno));
        return false;
    }
    long size = FileSizeOf(f);
    // Positions in the log are kept as int, so a larger file could not be addressed.
    if (size < 0 || size > 0x7FFFFFFF) {
        std::fclose(f);
        Problem("its size cannot be read");
        return false;
    }
    // Every entry is checked once here, so the per-frame reads can trust
    // what they decode.
    bool ok = true;
    long position = 0;
    uint8_t window[kBufferSize];
    while (ok && position < size) {
        int n = static_cast<int>(size - position < kBufferSize ? size - position : kBufferSize);
        if (std::fseek(f, position, SEEK_SET) != 0 ||
            std::fread(window, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
            Problem("the read failed at offset %ld", position);
            ok = false;
            break;
        }
        int at = 0;
        while (at < n) {
            RideroBufferEntry entry;
            int length = GetEntry(&entry, window + at, n - at);
            if (length == 0) {
                // GetEntry returns 0 for a cut entry as well as a bad one. It is cut when its size
                // is legal but reaches past the window; that is acceptable only while the file has
                // more bytes, since a log ending inside an entry is damaged.
                bool cut = (window[at] >> 4) <= 4 && at + 1 + (window[at] >> 4) > n;
                if (cut && position + n < size)
                    break; // continues in the next window
                Problem("bad entry 0x%02X at offset %ld", window[at], position + at);
                ok = false;
                break;
            }
            at += length;
        }
        // Advances by the whole entries only, so a cut one is read again from its header at the
        // start of the next window.
        position += at;
        // A window that yields no entry would leave the position where it was and repeat the loop
        // forever.
        if (at == 0 && ok) {
            Problem("bad entry at offset %ld", position);
            ok = false;
        }
    }
    std::fclose(f);
    if (!ok)
        return false;
    // Must be set before LoadBuffer, which works out from it how much there is to read.
    TopPosition = static_cast<int>(size);
    LoadBuffer(0);
    return true;
}

// The width is rounded up to whole bytes, at most 4: 8 bits store 1 byte, 12 store 2, 32 store 4.
// The value is not masked to the exact width, so with 12 bits the upper four of the second byte
// are stored as they are.
void RideroBuffer::AddData(unsigned int value, int bits, int channel) {
    int n = (bits + 7) / 8;
    if (n > 4)
        n = 4;
    if (n < 0)
        n = 0;
    Throttle(n);
    // CurrentPosition counts from the start of the log; subtracting the window's start gives the
    // place in Buffer.
    uint8_t *p = Buffer + (CurrentPosition - BufferStartPosition);
    p[0] = static_cast<uint8_t>((channel & 15) | (n << 4));
    for (int i = 0; i < n; ++i)
        p[1 + i] = static_cast<uint8_t>(value >> (8 * i));
    CurrentPosition += 1 + n;
    TopPosition = CurrentPosition;
    NumBytesInBuffer = CurrentPosition - BufferStartPosition;
    // Flushing after the write, while the margin is still there, is what guarantees room for the
    // next entry without a test before it.
    if (kBufferSize - NumBytesInBuffer < kLowWater)
        SaveBuffer();
}

// Writes out what the window holds and starts an empty one at the same log position. Nothing
// pending means nothing is written, so it may be called at any time during a capture.
void RideroBuffer::SaveBuffer() {
    int n = CurrentPosition - BufferStartPosition;
    if (n < 1)
        return;
    if (bVantrelVersion > 0.0f) {
        // Sent in pieces of at most 2016 bytes: 5000 bytes go as 2016, 2016 and 968.
        for (int at = 0; at < n; at += 2016) {
            int piece = n - at < 2016 ? n - at : 2016;
            bFunkCallASync("VANTREL", 101, Buffer + at, piece);
        }
    } else if (!AppendToFile(Filename, Buffer, n)) {
        bReleasePrintf("Ridero: writing \"%s\" failed\n", Filename);
    }
    BufferStartPosition = CurrentPosition;
    NumBytesInBuffer = 0;
}

// Returns the next entry's value if it is on the asked channel. The bit width is ignored, because
// the entry carries its own size. Read-ahead-only entries are passed over both before and after
// the value; skipping those after it lets the log count as ended right after its last real entry,
// even if such entries trail behind.
unsigned int RideroBuffer::GetData(int, int channel) {
    RideroBufferEntry entry;
    bool have = false;
    while (CurrentPosition < TopPosition) {
        // Reloads from the current position while a whole entry is still ahead, unless the window
        // already reaches the end of the log.
        if (CurrentLoadPosition - CurrentPosition < kLowWater && CurrentLoadPosition != TopPosition)
            LoadBuffer(CurrentPosition);
        int length = GetEntry(&entry, Buffer + (CurrentPosition - BufferStartPosition),
                              CurrentLoadPosition - CurrentPosition);
        if (length == 0) {
            // Checked at start; only a file changed under us gets here.
            CurrentPosition = TopPosition;
            return 0;
        }
        CurrentPosition += length;
        if (!IsReadAheadOnly(entry.ChannelNumber)) {
            have = true;
            break;
        }
    }
    // Rest on the next real entry.
    while (have && CurrentPosition < TopPosition) {
        if (CurrentLoadPosition - CurrentPosition < kLowWater && CurrentLoadPosition != TopPosition)
            LoadBuffer(CurrentPosition);
        RideroBufferEntry next;
        int length = GetEntry(&next, Buffer + (CurrentPosition - BufferStartPosition),
                              CurrentLoadPosition - CurrentPosition);
        if (length == 0 || !IsReadAheadOnly(next.ChannelNumber))
            break;
        CurrentPosition += length;
    }
    if (!have)
        return 0;
    if (entry.ChannelNumber == channel)
        return entry.Data;
    // Only the first difference is noted; an earlier result stays.
    if (gReport.Result == RideroReplayReport::RUNNING) {
        gReport.Result = RideroReplayReport::CHANNEL_DIFFERS;
        gReport.Loop = RealLoopCounter;
        gReport.AskedChannel = channel;
        gReport.LoggedChannel = entry.ChannelNumber;
    }
    // After one wrong channel the following entries no longer line up with the run's requests, so
    // the rest of the log is given up. The replay itself is stopped by the next Ridero::GetData or
    // by EndReplayAtLogEnd.
    CurrentPosition = TopPosition;
    return 0;
}

// Moves the window so that it begins at the given position and holds up to kBufferSize bytes from
// there. At the end of the log the old window stays.
void RideroBuffer::LoadBuffer(int position) {
    CurrentPosition = position;
    int n = TopPosition - position;
    if (n > kBufferSize)
        n = kBufferSize;
    if (n < 1)
        return;
    int got = ReadFileAt(Filename, position, Buffer, n);
    // A short read makes this position the end of the log, so the readers stop here instead of
    // decoding stale bytes.
    if (got != n) {
        bReleasePrintf("Ridero: \"%s\": read failed at offset %d\n", Filename, position);
        TopPosition = position;
        return;
    }
    BufferStartPosition = position;
    CurrentLoadPosition = position + n;
}

void Ridero::Init() {}

const char *Ridero::GetCaptureFilename() {
    return gCapturePath;
}

const char *Ridero::GetReplayFilename() {
    return gReplayPath;
}

const char *Ridero::GetProblem() {
    return gProblem;
}

// False when there is no memory or the file cannot be created; the capture is then not started.
// ReplayingFlag is consulted for the paths, so a run that does both starts the replay first to
// keep its replay path.
bool Ridero::StartCapturing(const char *directory) {
    JoinPath(gCapturePath, sizeof(gCapturePath), directory, "CaptureRidero.jlg");
    JoinPath(gSavePath, sizeof(gSavePath), directory, "ReplayRidero.jlg");
    // Without a replay, the replay log is the copy this capture makes.
    if (!ReplayingFlag)
        bSafeStrCpy(gReplayPath, gSavePath, sizeof(gReplayPath));
    RideroBuffer *buffer = NewBuffer();
    if (!buffer || !buffer->InitCapture(gCapturePath)) {
        DeleteBuffer(buffer);
        return false;
    }
    pCapturingBuffer = buffer;
    CapturingFlag = true;
    RideroThrottleCounter[0] = RideroThrottleCounter[1] = 0;
    // Both times start now, so the first wait is measured from the start of the capture.
    RideroThrottleTicks[0] = RideroThrottleTicks[1] = bGetTicker();
    CurrentRideroThrottleBuffer = 0;
    return true;
}

// False when the log cannot be opened or holds a bad entry. The path is set even then, so messages
// can name the file.
bool Ridero::StartReplaying(const char *directory) {
    JoinPath(gReplayPath, sizeof(gReplayPath), directory, "ReplayRidero.jlg");
    RideroBuffer *buffer = NewBuffer();
    if (!buffer || !buffer->InitReplay(gReplayPath)) {
        DeleteBuffer(buffer);
        return false;
    }
    pReplayingBuffer = buffer;
    ReplayingFlag = true;
    gReport = RideroReplayReport{RideroReplayReport::RUNNING, 0, 0, 0, 0, 0, 0, 0};
    return true;
}

// Looks at the start of the log without moving the read position, so WriteRideroFileHeader still
// reads the same entries afterwards. It must run before a refill, while the window still begins at
// the start of the log.
bool Ridero::ReplayLogHasHeader(char *problem, int size) {
    RideroBuffer *b = pReplayingBuffer;
    if (!ReplayingFlag || !b) {
        bSNPrintf(problem, size, "no replay log is open");
        return false;
    }
    if (b->TopPosition == 0) {
        bSNPrintf(problem, size, "the log is empty");
        return false;
    }
    // The build-type string: an 8-bit length, then one 32-bit word per four
    // characters, all on the string channel. The first window holds it whole.
    const int available = b->CurrentLoadPosition - b->BufferStartPosition;
    RideroBufferEntry entry;
    int at = GetEntry(&entry, b->Buffer, available);
    bool ok = at > 0 && entry.ChannelNumber == RIDERO_CHANNEL_STRING && entry.DataSize == 1;
    // One word holds four characters, rounded up: a 15-character string has 4 words, 22 bytes of
    // log with its length. The longest, 255 characters, takes 64 words and 322 bytes.
    for (unsigned int word = 0; ok && word < (entry.Data + 3) / 4; ++word) {
        RideroBufferEntry w;
        int n = GetEntry(&w, b->Buffer + at, available - at);
        // The length is tested first because a failed GetEntry leaves w unset.
        ok = n > 0 && w.ChannelNumber == RIDERO_CHANNEL_STRING && w.DataSize == 4;
        at += n;
    }
    if (!ok)
        bSNPrintf(problem, size, "the log does not begin with the build-type string of a captured run");
    return ok;
}

// Must be asked before StartCapturing, which empties the capture file. The files are compared by
// device and inode, so different spellings of a path and links to the same file are recognised.
// With no replay log on disk there is nothing to lose and the answer is false.
bool Ridero::CaptureWouldOverwriteReplay(const char *directory) {
    struct stat replay;
    if (stat(gReplayPath, &replay) != 0)
        return false;
    auto same = [&replay](const char *path) {
        struct stat st;
        return stat(path, &st) == 0 && st.st_dev == replay.st_dev && st.st_ino == replay.st_ino;
    };
    char path[512];
    JoinPath(path, sizeof(path), directory, "CaptureRidero.jlg");
    if (same(path))
        return true;
    JoinPath(path, sizeof(path), directory, "ReplayRidero.jlg");
    if (same(path))
        return true;
    // The capture is copied to ReplayRidero.jlg of its folder at the end.
    char folder[512];
    bSafeStrCpy(folder, gReplayPath, sizeof(folder));
    // "runs/a/ReplayRidero.jlg" leaves "runs/a"; a bare file name stands for the current folder.
    char *slash = std::strrchr(folder, '/');
    if (slash)
        *slash = '\0';
    else
        bSafeStrCpy(folder, ".", sizeof(folder));
    struct stat a, b;
    const char *captureFolder = directory && *directory ? directory : ".";
    return stat(folder, &a) == 0 && stat(captureFolder, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// True only on the call that ends the replay, either because the log is used up or because a
// difference was recorded. A recorded difference is kept and not replaced by LOG_ENDED.
bool Ridero::EndReplayAtLogEnd() {
    if (!ReplayingFlag)
        return false;
    if (!pReplayingBuffer->Exhausted() && gReport.Result == RideroReplayReport::RUNNING)
        return false;
    if (gReport.Result == RideroReplayReport::RUNNING) {
        gReport.Result = RideroReplayReport::LOG_ENDED;
        gReport.Loop = RealLoopCounter;
    }
    StopReplaying();
    return true;
}

const RideroReplayReport &Ridero::GetReplayReport() {
    return gReport;
}

// Returns 0 when nothing contradicted the log, including a run without a replay, and 3 when run
// and log differ.
int Ridero::PrintReplayVerdict() {
    const RideroReplayReport &r = gReport;
    switch (r.Result) {
    case RideroReplayReport::NONE:
        return 0;
    case RideroReplayReport::RUNNING:
        // The loop counter is read now, since the report's Loop is filled in only when a replay
        // ends or differs.
        bPrintf("Ridero: replay of \"%s\" stopped at loop %d before the log ended; the checksums of all %d "
                "frames so far matched\n",
                gReplayPath, RealLoopCounter, r.FramesMatched);
        return 0;
    case RideroReplayReport::LOG_ENDED:
        bPrintf("Ridero: replay of \"%s\" ended with the log at loop %d; the checksums of all %d frames "
                "matched\n",
                gReplayPath, r.Loop, r.FramesMatched);
        return 0;
    case RideroReplayReport::CHECKSUM_DIFFERS:
        // Checksum is an index from 0 to 3 and is printed as 1 to 4.
        bPrintf("Ridero: replay of \"%s\" differs at loop %d: checksum %d is 0x%04X, the log has 0x%04X "
                "(%d frames matched before it)\n",
                gReplayPath, r.Loop, r.Checksum + 1, r.Computed, r.Logged, r.FramesMatched);
        return 3;
    case RideroReplayReport::CHANNEL_DIFFERS:
        bPrintf("Ridero: replay of \"%s\" differs at loop %d: the run asked for %s where the log has %s "
                "(%d frames matched before it)\n",
                gReplayPath, r.Loop, JyxRideroChannelInfoTable[r.AskedChannel].Name,
                JyxRideroChannelInfoTable[r.LoggedChannel].Name, r.FramesMatched);
        return 3;
    case RideroReplayReport::BUILD_DIFFERS:
        bPrintf("Ridero: replay of \"%s\" stopped at start-up: the log was captured by another build\n",
                gReplayPath);
        return 3;
    }
    return 3;
}

void Ridero::StopCapturing() {
    if (!CapturingFlag)
        return;
    // The last entries are still in memory, because AddData flushes only when the window is nearly
    // full; they must be written before the buffer is freed.
    pCapturingBuffer->SaveBuffer();
    CapturingFlag = false;
    DeleteBuffer(pCapturingBuffer);
}

// The memory card's channel is logged too: a replay makes no card call and
// feeds the card flows the recorded results instead.
bool IgnoreRideroChannel(int) {
    return false;
}

void Ridero::AddData(unsigned int value, int bits, RideroChannel channel) {
    if (IgnoreRideroChannel(channel) || !CapturingFlag)
        return;
    pCapturingBuffer->AddData(value, bits, channel);
}

// A result of 0 may be a logged zero, no replay, the end of the log or a wrong channel. Where that
// matters, the caller checks IsReplaying and gReport.Result afterwards, as CompareChecksums does.
unsigned int Ridero::GetData(int bits, RideroChannel channel) {
    if (IgnoreRideroChannel(channel) || !ReplayingFlag)
        return 0;
    if (pReplayingBuffer->Exhausted()) {
        // A mismatch moved the position to the end and is already recorded.
        if (gReport.Result == RideroReplayReport::RUNNING) {
            gReport.Result = RideroReplayReport::LOG_ENDED;
            gReport.Loop = RealLoopCounter;
        }
        StopReplaying();
        return 0;
    }
    return pReplayingBuffer->GetData(bits, channel);
}

// Extends the sign of a value narrower than 32 bits. With 8 bits, 0xFF becomes 0x7F after the
// exclusive or and -1 after the subtraction, while 0x05 becomes 0x85 and then 5 again. The mask
// first drops bits above the width.
int Ridero::GetSignedData(int bits, RideroChannel channel) {
    unsigned int value = GetData(bits, channel);
    if (bits > 0 && bits < 32) {
        unsigned int sign = 1u << (bits - 1);
        value &= (sign << 1) - 1;
        value = (value ^ sign) - sign;
    }
    return static_cast<int>(value);
}

// The replay comes before the capture, so a run doing both logs the value it actually used. If the
// log turns out to have ended during the call, the result is 0, not the caller's value.
unsigned int Ridero::AddOrGetData(unsigned int value, int bits, RideroChannel channel) {
    if (IgnoreRideroChannel(channel))
        return value;
    if (ReplayingFlag)
        value = GetData(bits, channel);
    if (CapturingFlag)
        AddData(value, bits, channel);
    return value;
}

// The float travels as its 32 raw bits, so it comes back exactly, without rounding.
float Ridero::AddOrGetData(float value, RideroChannel channel) {
    unsigned int bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits = AddOrGetData(bits, 32, channel);
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

// Text goes as an 8-bit length and then four characters per word, lowest byte first: "ABCDE" is 5,
// 0x44434241, 0x00000045. These entries use the string channel whatever channel is passed; the
// parameter serves only the ignore test.
void Ridero::AddOrGetData(char *text, int size, RideroChannel channel) {
    if (IgnoreRideroChannel(channel) || !text || size < 1)
        return;
    if (ReplayingFlag) {
        // A damaged log may hold a wider value here: the length is its field's.
        int length = static_cast<int>(GetData(8, RIDERO_CHANNEL_STRING) & 0xFFu);
        // Reads every logged word even when the text does not fit, or the next request would land
        // in the middle of this string. For 6 characters and a size of 4, both words are read,
        // three characters kept and the terminator put at index 3.
        for (int i = 0; i < (length + 3) / 4; ++i) {
            unsigned int word = GetData(32, RIDERO_CHANNEL_STRING);
            for (int k = 0; k < 4; ++k) {
                int at = i * 4 + k;
                if (at < size - 1)
                    text[at] = static_cast<char>(word >> (8 * k));
            }
        }
        text[length < size ? length : size - 1] = '\0';
    }
    if (CapturingFlag) {
        // Bounded by the buffer: the text need not be terminated inside it.
        int length = 0;
        while (length < size && text[length])
            ++length;
        // The log's length field holds 255 at most: a longer string is not
        // logged (an empty one stands for it), rather than cut unnoticed.
        if (length > 255) {
            bPrintf("Ridero: a string of %d characters is too long for the log; logged empty\n", length);
            length = 0;
        }
        AddData(static_cast<unsigned int>(length), 8, RIDERO_CHANNEL_STRING);
        for (int i = 0; i < length; i += 4) {
            unsigned int word = 0;
            for (int k = 0; k < 4 && i + k < length; ++k)
                word |= static_cast<unsigned int>(static_cast<uint8_t>(text[i + k])) << (8 * k);
            AddData(word, 32, RIDERO_CHANNEL_STRING);
        }
    }
}

// Unlike the char version, this uses the caller's channel, a 16-bit length and one entry for each
// character.
void Ridero::AddOrGetData(unsigned short *text, int size, RideroChannel channel) {
    if (IgnoreRideroChannel(channel) || !text || size < 1)
        return;
    if (ReplayingFlag) {
        int length = static_cast<int>(GetData(16, channel) & 0xFFFFu);
        // The characters that do not fit are still read, to keep the log in step.
        for (int i = 0; i < length; ++i) {
            unsigned short c = static_cast<unsigned short>(GetData(16, channel));
            if (i < size - 1)
                text[i] = c;
        }
        text[length < size ? length : size - 1] = 0;
    }
    if (CapturingFlag) {
        int length = 0;
        while (length < size && text[length])
            ++length;
        AddData(static_cast<unsigned int>(length), 16, channel);
        for (int i = 0; i < length; ++i)
            AddData(text[i], 16, channel);
    }
}

// Safe to repeat, since the flag is tested first. The report is left alone so that the verdict can
// be printed later.
void Ridero::StopReplaying() {
    if (!ReplayingFlag)
        return;
    if (bVantrelVersion > 0.0f)
        bFunkCallASync("VANTREL", 104, nullptr, 0);
    ReplayingFlag = false;
    DeleteBuffer(pReplayingBuffer);
}

// Copies the capture made so far to the replay name of its folder; the capture goes on afterwards.
// During a replay it does nothing.
void Ridero::Save() {
    if (ReplayingFlag)
        return;
    // The copy below reads the file, so entries still in memory have to be flushed first.
    if (CapturingFlag)
        pCapturingBuffer->SaveBuffer();
    if (bVantrelVersion > 0.0f) {
        char reply[2016];
        bFunkCallSync("VANTREL", 106, nullptr, 0, reply, sizeof(reply));
        return;
    }
    FILE *in = std::fopen(gCapturePath, "rb");
    if (!in) {
        bReleasePrintf("Ridero: cannot open \"%s\"\n", gCapturePath);
        return;
    }
    FILE *out = std::fopen(gSavePath, "wb");
    if (!out) {
        std::fclose(in);
        bReleasePrintf("Ridero: cannot create \"%s\"\n", gSavePath);
        return;
    }
    char piece[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(piece, 1, sizeof(piece), in)) > 0)
        ok = std::fwrite(piece, 1, n, out) == n && ok;
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        bReleasePrintf("Ridero: writing \"%s\" failed\n", gSavePath);
}

// Replaces a buffer loaded earlier and starts at the beginning of the log. False for a missing or
// empty log, a failed read or lack of memory, and then no buffer is left behind.
bool Ridero::LoadReadAheadBuffer() {
    FreeReadAheadBuffer();
    FILE *f = std::fopen(gReplayPath, "rb");
    if (!f)
        return false;
    long size = FileSizeOf(f);
    if (size <= 0 || size > 0x7FFFFFFF) {
        std::fclose(f);
        return false;
    }
    pReadAheadBuffer = static_cast<uint8_t *>(bMalloc(static_cast<int>(size), MEMORY_FLAG_TOP));
    if (pReadAheadBuffer &&
        std::fread(pReadAheadBuffer, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size)) {
        ReadAheadBufferSize = static_cast<int>(size);
    } else {
        FreeReadAheadBuffer();
    }
    ReadAheadBufferPosition = 0;
    std::fclose(f);
    return pReadAheadBuffer != nullptr;
}

// Collects the data bytes of one channel and returns how many it got, fewer than asked only at the
// end or at a bad entry. Entries of other channels are passed for good, so reading a second
// channel needs a fresh load. Bytes of an entry beyond the count are dropped as well: asking for 1
// byte of a 4-byte entry loses the other 3.
int Ridero::ReadAheadFromChannel(void *dest, int count, RideroChannel channel) {
    uint8_t *out = static_cast<uint8_t *>(dest);
    int copied = 0;
    while (copied < count && pReadAheadBuffer && ReadAheadBufferPosition < ReadAheadBufferSize) {
        RideroBufferEntry entry;
        int length = GetEntry(&entry, pReadAheadBuffer + ReadAheadBufferPosition,
                              ReadAheadBufferSize - ReadAheadBufferPosition);
        if (length == 0) {
            ReadAheadBufferPosition = ReadAheadBufferSize;
            break;
        }
        ReadAheadBufferPosition += length;
        if (entry.ChannelNumber != channel)
            continue;
        for (int i = 0; i < entry.DataSize && copied < count; ++i)
            out[copied++] = static_cast<uint8_t>(entry.Data >> (8 * i));
    }
    return copied;
}

void Ridero::FreeReadAheadBuffer() {
    if (pReadAheadBuffer)
        bFree(pReadAheadBuffer);
    pReadAheadBuffer = nullptr;
    ReadAheadBufferSize = 0;
    ReadAheadBufferPosition = 0;
}

// Only the main thread's text is logged: AddData takes no lock, and text from other threads would
// fall at different places from run to run.
int RideroPutStringFunction(int, const char *text) {
    if (!bIsMainThread() || !text || !Ridero::CapturingFlag)
        return 0;
    int length = static_cast<int>(bStrLen(text));
    // Added before the test, so the string that takes the total past 262143 is left out whole, and
    // so is the text after it.
    Ridero::NumPrintBytesCaptured += length;
    if (Ridero::NumPrintBytesCaptured > 0x3FFFF)
        return 0;
    // The terminator is logged too; DumpRideroPrint finds the end of each string by it.
    for (int i = 0; i <= length; ++i)
        Ridero::AddData(static_cast<uint8_t>(text[i]), 8, RIDERO_CHANNEL_PRINTF);
    return 0;
}

void DumpRideroPrint() {
    if (!Ridero::LoadReadAheadBuffer())
        return;
    // The captured print lines are assembled but not shown again.
    char line[512];
    int length = 0;
    char c;
    int lines = 0;
    while (Ridero::ReadAheadFromChannel(&c, 1, RIDERO_CHANNEL_PRINTF) == 1) {
        // Splits at 510 characters so that the terminator still fits. The character that caused
        // the split opens the next line: 600 characters become lines of 510 and 90.
        if (c == '\0' || length >= 510) {
            line[length] = '\0';
            lines += line[0] != '\0';
            length = 0;
            if (c == '\0')
                continue;
        }
        line[length++] = c;
    }
    (void)lines;
    Ridero::FreeReadAheadBuffer();
}

// Passes the build string and then the config items, in the order a replay will ask for them. The
// string must come first: text reaching RideroPutStringFunction before it would open the log with
// a print entry, and ReplayLogHasHeader would refuse the log.
void WriteRideroFileHeader() {
    char build[64];
    bSNPrintf(build, sizeof(build), "%s%s%s", "PSX2", " Release", "Opt");
    // A run that replays and captures passes the logged string once: it is
    // read from the one log and written to the other.
    if (Ridero::IsCapturing() && !Ridero::IsReplaying())
        Ridero::AddOrGetData(build, sizeof(build), RIDERO_CHANNEL_STRING);
    if (Ridero::IsReplaying()) {
        // Large enough for the longest string the 8-bit length allows, 255 characters and the
        // terminator.
        char logged[256];
        std::memset(logged, 0, sizeof(logged));
        Ridero::AddOrGetData(logged, sizeof(logged), RIDERO_CHANNEL_STRING);
        bPrintf("Ridero Build Version: %s\n", logged);
        if (bStrICmp(logged, build) != 0) {
            bPrintf("ERROR:  Ridero captured with %s, you're running %s\n", logged, build);
            // A wrong channel met while reading the string is already in the report and stays
            // there.
            if (gReport.Result == RideroReplayReport::RUNNING)
                gReport.Result = RideroReplayReport::BUILD_DIFFERS;
            Ridero::StopReplaying();
        }
    }
    bPrintf("Build Type: %s\n", build);
    // Tested again because a different build has just ended the replay; a run that also captures
    // then saves its own config items.
    if (Ridero::IsReplaying())
        LoadConfigItems();
    else if (Ridero::IsCapturing())
        SaveConfigItems();
}

// Call it after StartReplaying and StartCapturing, since each step depends on their flags.
void InitRidero() {
    Ridero::Init();
    if (Ridero::IsCapturing())
        bSetUserPutStringFunction(RideroPutStringFunction);
    if (Ridero::IsReplaying())
        DumpRideroPrint();
    WriteRideroFileHeader();
}

void ServiceRidero() {
    if (SaveRidero) {
        Ridero::Save();
        // Cleared before the refresh, so the tweaker sees the request as done.
        SaveRidero = 0;
        bRefreshTweaker();
    }
}

namespace {
// The replay half of the frame check: the logged sums against this run's;
// the report keeps where the run differs from its log.
void CompareChecksums(const unsigned int sums[4]) {
    // The sums are logged as four separate entries in this order, which must match the order
    // VerifyRideroChecksum writes them in.
    for (int i = 0; i < 4; ++i) {
        if (!Ridero::IsReplaying())
            return;
        unsigned int logged = Ridero::GetData(16, RIDERO_CHANNEL_CHECKSUM);
        // A log that ends inside the frame, or has diverged on its channels,
        // has nothing to compare with.
        if (!Ridero::IsReplaying() || gReport.Result != RideroReplayReport::RUNNING)
            return;
        if (logged != sums[i]) {
            gReport.Result = RideroReplayReport::CHECKSUM_DIFFERS;
            gReport.Loop = RealLoopCounter;
            gReport.Checksum = i;
            gReport.Logged = logged;
            gReport.Computed = sums[i];
            Ridero::StopReplaying();
            return;
        }
    }
    // Reached only when all four sums agreed, so a partly compared frame is not counted.
    gReport.FramesMatched += 1;
}
} // namespace

// Adds up the low 16 bits of each coordinate's bit pattern, modulo 65536. These are the finest
// bits of the float, so tiny drifts show: 0.1 (0x3DCCCCCD) adds 0xCCCD, while 1.0 (0x3F800000)
// adds 0. The order of the vehicles does not matter, and with none the sum is 0.
unsigned int VehicleChecksum() {
    unsigned int sum = 0;
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL)) {
        const UMath::Vector3 &p = vehicle->GetPosition();
        for (float f : {p.x, p.y, p.z}) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof(bits));
            sum = (sum + (bits & 0xFFFFu)) & 0xFFFFu;
        }
    }
    return sum;
}

// Handles one frame: the random seed first, then the four sums. Capture and replay must keep this
// order, and the seed has to be in place before the sums because the third is taken from it.
void VerifyRideroChecksum() {
    if (!Ridero::IsCapturing() && !Ridero::IsReplaying())
        return;
    if (Ridero::IsReplaying()) {
        unsigned int seed = Ridero::GetData(32, RIDERO_CHANNEL_RANDOM);
        // GetData returns 0 when the log has ended or differs; that 0 must not become the seed.
        if (Ridero::IsReplaying() && gReport.Result == RideroReplayReport::RUNNING)
            bDefaultSeed = seed;
    }
    if (Ridero::IsCapturing())
        Ridero::AddData(bDefaultSeed, 32, RIDERO_CHANNEL_RANDOM);
    unsigned int sums[4];
    sums[0] = VehicleChecksum();
    sums[1] = FEngGetActiveScreensChecksum() & 0xFFFF;
    // While racing the third sum is a fixed 0, so the seed is not compared in that state.
    sums[2] = TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_RACING ? 0 : (bDefaultSeed & 0xFFFF);
    sums[3] = static_cast<unsigned int>(RealLoopCounter) & 0xFFFF;
    CompareChecksums(sums);
    // The capture logs this run's own sums, not those read from the replayed log. A frame adds 17
    // bytes here: 5 for the seed and 3 for each sum.
    if (Ridero::IsCapturing())
        for (unsigned int sum : sums)
            Ridero::AddData(sum, 16, RIDERO_CHANNEL_CHECKSUM);
}
