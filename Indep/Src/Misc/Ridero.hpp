#pragma once
// Input recording: every value that can differ between two runs passes
// through a numbered channel. Capturing writes them to "CaptureRidero.jlg";
// replaying returns the logged values from "ReplayRidero.jlg" instead, so a
// run takes the same path again.
//
// Log entry: one byte (channel in bits 0-3, value bytes n in bits 4-7),
// then n bytes of value, least significant first.

#include <cstdint>

enum RideroChannel {
    RIDERO_CHANNEL_NONE = 0,
    RIDERO_CHANNEL_CONFIG = 1,
    RIDERO_CHANNEL_JOYEVENTS = 2,
    RIDERO_CHANNEL_TIMESTEP = 3,
    RIDERO_CHANNEL_CHECKSUM = 4,
    RIDERO_CHANNEL_LOOP_COUNTER = 5,
    RIDERO_CHANNEL_QUEUEDFILE_STATUS = 6,
    RIDERO_CHANNEL_QUEUEDFILENAME = 7,
    RIDERO_CHANNEL_MOVIE_PLAYER_STATUS = 8,
    RIDERO_CHANNEL_MEMORY_CARD = 9,
    RIDERO_CHANNEL_RANDOM = 10,
    RIDERO_CHANNEL_PRINTF = 11,
    RIDERO_CHANNEL_SOUND_LOADING = 12,
    RIDERO_CHANNEL_PATHFINDER_TIMEOUT = 13,
    RIDERO_CHANNEL_STRING = 14,
    RIDERO_NUM_CHANNELS = 15,
};

struct RideroChannelInfo {
    RideroChannel ChannelNumber;
    const char *Name;
    int8_t YieldRepeatCount;
    int8_t ReadAheadOnly;
};

extern const RideroChannelInfo JyxRideroChannelInfoTable[RIDERO_NUM_CHANNELS];

struct RideroBufferEntry {
    int ChannelNumber;
    int DataSize; // bytes, 0 to 4
    unsigned int Data;
};

// Decodes the entry at bytes (at most `available` of them); the entry's
// length, or 0 when it does not fit or is malformed.
int GetEntry(RideroBufferEntry *entry, const uint8_t *bytes, int available);

class RideroBuffer {
public:
    static constexpr int kBufferSize = 16384;

    int CurrentPosition;
    int NumBytesInBuffer;
    int CurrentLoadPosition;
    int BufferStartPosition;
    int TopPosition;
    char Filename[260];
    uint8_t Buffer[kBufferSize];

    // A capture buffer that writes `path` from position 0 (the file is emptied).
    bool InitCapture(const char *path);
    // A replay buffer over `path`, its first window loaded. The whole log is
    // checked first; a bad entry is refused with the file and offset.
    bool InitReplay(const char *path);

    void AddData(unsigned int value, int bits, int channel);
    void SaveBuffer();
    // Next value of `channel`; on a mismatch 0, and the buffer is exhausted.
    unsigned int GetData(int bits, int channel);
    void LoadBuffer(int position);
    bool Exhausted() const { return CurrentPosition >= TopPosition; }
};

// How a replay went: what ended it, at which main-loop pass, and how many
// frames had their checksums compared and matched until then.
struct RideroReplayReport {
    enum Outcome {
        NONE,             // no replay was started
        RUNNING,          // still replaying, or the run ended before the log did
        LOG_ENDED,        // every logged value was used
        CHECKSUM_DIFFERS, // a frame's checksum is not the logged one
        CHANNEL_DIFFERS,  // the run asked for another channel than the log holds
        BUILD_DIFFERS,    // the log was captured by another build
    };
    Outcome Result;
    int FramesMatched;
    int Loop;
    int Checksum; // 0 to 3, which of the frame's four differs
    unsigned int Logged;
    unsigned int Computed;
    int AskedChannel;
    int LoggedChannel;
};

class Ridero {
public:
    static void Init();
    static bool IsCapturing() { return CapturingFlag; }
    static bool IsReplaying() { return ReplayingFlag; }

    // Start-up switches of the host: capture into or replay from the two
    // logs in `directory` (null or "" for the current directory).
    static bool StartCapturing(const char *directory);
    static bool StartReplaying(const char *directory);
    static void StopCapturing();

    static void AddData(unsigned int value, int bits, RideroChannel channel);
    static unsigned int GetData(int bits, RideroChannel channel);
    static int GetSignedData(int bits, RideroChannel channel);
    static unsigned int AddOrGetData(unsigned int value, int bits, RideroChannel channel);
    static float AddOrGetData(float value, RideroChannel channel);
    // Strings always travel on the string channel. `size` is the capacity of
    // text; a replayed string is cut to fit.
    static void AddOrGetData(char *text, int size, RideroChannel channel);
    static void AddOrGetData(unsigned short *text, int size, RideroChannel channel);
    static void StopReplaying();
    static void Save();

    static bool LoadReadAheadBuffer();
    static int ReadAheadFromChannel(void *dest, int count, RideroChannel channel);
    static void FreeReadAheadBuffer();

    static const char *GetCaptureFilename();
    static const char *GetReplayFilename();
    // Why the last StartCapturing or StartReplaying failed.
    static const char *GetProblem();

    // The replay log begins with the build-type string, as every captured
    // log does; false with the problem (an empty log included) otherwise.
    static bool ReplayLogHasHeader(char *problem, int size);
    // True when capturing into `directory` would write over the log being
    // replayed (the same folder, or log files that are the same file).
    static bool CaptureWouldOverwriteReplay(const char *directory);
    // At a main-loop pass boundary: true, and the replay stopped, once the
    // log has no entries left or the replay has diverged.
    static bool EndReplayAtLogEnd();
    static const RideroReplayReport &GetReplayReport();
    // Prints how the replay went; the exit status it calls for: 0 when every
    // compared frame matched, 3 when the run differed from the log.
    static int PrintReplayVerdict();

    static bool ReplayingFlag;
    static bool CapturingFlag;
    static RideroBuffer *pReplayingBuffer;
    static RideroBuffer *pCapturingBuffer;
    static uint8_t *pReadAheadBuffer;
    static int ReadAheadBufferSize;
    static int ReadAheadBufferPosition;
    static bool JuiceReplayFlag;
    static int NumPrintBytesCaptured;
};

extern int RideroThrottleCounter[2];
extern unsigned int RideroThrottleTicks[2];
extern int CurrentRideroThrottleBuffer;
extern int SaveRidero;

void InitRidero();
void ServiceRidero();
// The sum of the low 16 bits of every vehicle position's coordinates, wrapping at 16 bits.
unsigned int VehicleChecksum();
void VerifyRideroChecksum();
bool IgnoreRideroChannel(int channel);
int RideroPutStringFunction(int level, const char *text);
void DumpRideroPrint();
void WriteRideroFileHeader();
