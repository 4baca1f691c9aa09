#pragma once
// The prioritised read queue that bulk loading goes through. Requests are
// sorted by priority (highest number first), at most three reads run at a
// time, overlapping reads only within one file, and neighbouring small reads
// of one file are merged into one larger read. Completions are handed back
// on the main thread in the order the reads were started; the order of
// starts and completions passes through the input log.

#include "Nokra/bList.hpp"

#include <cstddef>
#include <cstdint>

enum QueuedFileStatus {
    QWAITING = 0,
    QREADING = 1,
    QDONE = 2,
    QERROR = 3,
};

constexpr int QueuedFileDefaultPriority = 5;
constexpr int QueuedFileDefaultBlockSize = 0x7FFFFFF;
constexpr int QUEUED_FILE_MAX_READS = 3;
constexpr int QUEUED_FILE_NUM_SLOTS = 250;
constexpr int QUEUED_FILE_BUNDLE_MAX_FILES = 10;
constexpr int QUEUED_FILE_BUNDLE_MAX_SPAN = 0x40000;
constexpr int QUEUED_FILE_BUNDLE_MAX_UNASKED = 32768;
constexpr int QUEUED_FILE_MIN_PRIORITY_TIMEOUT = 12;
constexpr int QUEUED_FILE_DECOMPRESSION_TABLE_SIZE = 32;
constexpr int QUEUED_FILE_MAX_HANDLE = 100000;

struct QueuedFileParams {
    int Priority;  // higher is more urgent
    int BlockSize; // largest piece read at once
    int32_t Compressed;
    int UncompressedSize;
};

// Result 0 for success, 1 for failure.
typedef void (*QueuedFileCallback)(void *param, int result);
typedef void (*QueuedFileCallback1)(void *param);
typedef void (*QueuedFileCallback2)(void *param, int result, void *param2);

enum QueuedFileCallbackMode {
    QUEUED_FILE_CALLBACK_PARAM = 0,  // (param, result)
    QUEUED_FILE_CALLBACK_PARAM2 = 1, // (param, result, param2)
    QUEUED_FILE_CALLBACK_ONLY_PARAM = 2,
};

struct QueuedFile : public bTNode<QueuedFile> {
    uint8_t *pBuf;
    const char *Filename; // shared string
    int FilePos;
    int NumBytes;
    int NumRead; // bytes already requested
    QueuedFileParams Params;
    void *CallbackFunction;
    void *CallbackParam;
    void *CallbackParam2;
    int CallbackModeUseParam2;
    int Handle;
    QueuedFileStatus Status;
    float StartReadTime;
    int PieceSize; // bytes of the read in flight

    static int CurrentHandle;
    static QueuedFile *DecompressionTable[QUEUED_FILE_DECOMPRESSION_TABLE_SIZE];
    static int DecompressionTableBot;
    static int DecompressionTableTop;

    void BeginRead();
    void DoCallback(int result);
};

struct QueuedFileBundle {
    uint8_t *ReadBuffer;
    int ReadBufferBot;
    int ReadBufferTop;
    int NumBytesQueued;
    short MemoryPoolNumber;
    short NumQueuedFiles;
    QueuedFile *QueuedFiles[QUEUED_FILE_BUNDLE_MAX_FILES];

    bool TestAddQueuedFile(QueuedFile *q);
};

extern bTList<QueuedFile> WaitingQueuedFileList;
extern bTList<QueuedFile> ReadingQueuedFileList;
extern int QueuedFileNumReadsInProgress;
extern int QueuedFileMinPriority;
extern int QueuedFileMinPriorityTimeoutCounter;
extern char LastQueuedFilename[100];
extern int EnableQueuedFileBundle;
extern int QueuedFileRideroEnabled;
extern float QueuedFileDebugTimeStart;

void InitQueuedFiles();
void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, QueuedFileCallback callback,
                   void *param, const QueuedFileParams *params);
void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, QueuedFileCallback1 callback,
                   void *param, const QueuedFileParams *params);
// Without a callback.
void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, std::nullptr_t, void *param,
                   const QueuedFileParams *params);
QueuedFile *AddQueuedFile2(void *buffer, const char *name, int filePos, int numBytes,
                           QueuedFileCallback2 callback, void *param, void *param2,
                           const QueuedFileParams *params);
void ServiceQueuedFiles();
void CheckQueuedFileCallbacks();
void StartQueuedFileReading();
bool IsQueuedFileBusy();
void BlockWhileQueuedFileBusy();
void SetQueuedFileMinPriority(int priority);
int GetQueuedFileSize(const char *name);
