/*
 * Queues file reads, runs them asynchronously in pieces and reports each result through a
 * callback. A request joins the waiting list, StartQueuedFileReading moves it to the reading list
 * and BeginRead starts one piece. The completion routine only records a status;
 * CheckQueuedFileCallbacks later acts on it, putting the request back in the queue or calling back
 * and freeing it. Nothing advances unless ServiceQueuedFiles is called repeatedly. Neighbouring
 * requests on one file may be merged into a bundle, and the Ridero log makes a replay take the
 * same decisions as the capture.
 */
#include "Misc/QueuedFile.hpp"

#include "Misc/Ridero.hpp"
#include "Misc/bFile.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bTicker.hpp"
#include "World/CarLoader.hpp"
#include "ovurcore/system/System.hpp"

#include <algorithm>
#include <new>

// Holds new requests and also those with pieces still to read.
bTList<QueuedFile> WaitingQueuedFileList;
// Kept in the order the reads were started. Only the head is examined, so a later read that
// finishes early waits its turn.
bTList<QueuedFile> ReadingQueuedFileList;
// Equals the length of the reading list, so it includes finished reads whose status has not been
// handled yet.
int QueuedFileNumReadsInProgress = 0;
// Requests below this priority are held back until it is lowered or the timeout counter resets it
// to 0.
int QueuedFileMinPriority = 0;
int QueuedFileMinPriorityTimeoutCounter = 0;
char LastQueuedFilename[100];
int EnableQueuedFileBundle = 1;
int QueuedFileRideroEnabled = 1;
float QueuedFileDebugTimeStart = 0.0f;

// Handles run from 1 to QUEUED_FILE_MAX_HANDLE and then start again at 1, so 0 is not given out.
int QueuedFile::CurrentHandle = 1;
QueuedFile *QueuedFile::DecompressionTable[QUEUED_FILE_DECOMPRESSION_TABLE_SIZE];
int QueuedFile::DecompressionTableBot = 0;
int QueuedFile::DecompressionTableTop = 0;

namespace {

const char kSpeechWildcard[] = "Sound\\Speech\\paspeech*.big";

// The mode stored beside it says which member is valid; reading another would call a function with
// the wrong signature.
union AnyCallback {
    QueuedFileCallback Param;
    QueuedFileCallback1 OnlyParam;
    QueuedFileCallback2 Param2;
};

// A read of the direct speech path in flight.
struct DirectRead {
    AnyCallback Callback;
    int Mode;
    void *Param;
    int NumBytes;
};

// The console's records are 72 bytes; native pointers make ours larger.
constexpr int kSlotSize = static_cast<int>(
    (std::max({sizeof(QueuedFile), sizeof(QueuedFileBundle), sizeof(DirectRead)}) + 15) & ~std::size_t(15));

// One pool serves requests, bundles and direct speech reads, so each of them uses up one of the
// QUEUED_FILE_NUM_SLOTS slots.
SlotPool *QueuedFileSlotPool = nullptr;
unsigned int QueuedFileDebugTicker = 0;

// Creates the pool on first use, so a request may come before InitQueuedFiles. Callers must handle
// null when the pool is full.
void *SlotMalloc() {
    if (!QueuedFileSlotPool)
        InitQueuedFiles();
    return QueuedFileSlotPool ? bMalloc(QueuedFileSlotPool) : nullptr;
}

void SlotFree(void *p) {
    if (p && QueuedFileSlotPool)
        bFree(QueuedFileSlotPool, p);
}

float DebugTime() {
    return bGetTickerDifference(QueuedFileDebugTicker) - QueuedFileDebugTimeStart;
}

// Entries between the two decompression table indices don't count against the read limit; with
// equal indices this is just the number in progress.
int ActiveReads() {
    return QueuedFileNumReadsInProgress -
           (QueuedFile::DecompressionTableTop - QueuedFile::DecompressionTableBot);
}

// The result is 0 for success and 1 for failure. A callback of the ONLY_PARAM mode gets no result,
// so it can't tell the two apart. Null callbacks are skipped.
void CallBack(AnyCallback callback, int mode, void *param, int result, void *param2) {
    switch (mode) {
    case QUEUED_FILE_CALLBACK_PARAM2:
        if (callback.Param2)
            callback.Param2(param, result, param2);
        break;
    case QUEUED_FILE_CALLBACK_ONLY_PARAM:
        if (callback.OnlyParam)
            callback.OnlyParam(param);
        break;
    default:
        if (callback.Param)
            callback.Param(param, result);
        break;
    }
}

// Capturing records the name. Replaying fetches the recorded name into text, and a difference
// other than in case aborts, since every later log entry would then belong to another request.
void LogQueuedFilename(const char *name) {
    if (!QueuedFileRideroEnabled || !(Ridero::IsCapturing() || Ridero::IsReplaying()))
        return;
    char text[256];
    bSafeStrCpy(text, name);
    Ridero::AddOrGetData(text, static_cast<int>(sizeof(text)), RIDERO_CHANNEL_QUEUEDFILENAME);
    if (Ridero::IsReplaying() && bStrNICmp(text, name, static_cast<int>(sizeof(text)) - 1) != 0)
        OVUR_abortmessage("Ridero replay is out of step: queued file %s, the log has %s", name, text);
}

void FreeQueuedFile(QueuedFile *q) {
    if (q->Filename)
        bFreeSharedString(q->Filename);
    q->Filename = nullptr;
    SlotFree(q);
}

// Fills a slot, logs the name and appends the request to the waiting list. On failure it returns
// null without calling back; telling the requester is left to the caller.
QueuedFile *NewQueuedFile(void *buffer, const char *name, int filePos, int numBytes, AnyCallback callback,
                          int mode, void *param, void *param2, const QueuedFileParams *params) {
    QueuedFile *q = static_cast<QueuedFile *>(SlotMalloc());
    if (!q) {
        bPrintf("QueuedFile ERROR:  all %d requests are in use; %s not queued\n", QUEUED_FILE_NUM_SLOTS,
                name);
        return nullptr;
    }
    new (q) QueuedFile();
    q->Filename = bAllocateSharedString(name);
    if (!q->Filename) {
        bPrintf("QueuedFile ERROR:  no room for the name %s\n", name);
        SlotFree(q);
        return nullptr;
    }
    q->pBuf = static_cast<uint8_t *>(buffer);
    q->FilePos = filePos;
    q->NumBytes = numBytes;
    q->NumRead = 0;
    if (params)
        q->Params = *params;
    else
        q->Params = QueuedFileParams{QueuedFileDefaultPriority, QueuedFileDefaultBlockSize, 0, 0};
    q->CallbackParam = param;
    q->CallbackParam2 = param2;
    q->CallbackModeUseParam2 = mode;
    q->Handle = QueuedFile::CurrentHandle;
    if (++QueuedFile::CurrentHandle > QUEUED_FILE_MAX_HANDLE)
        QueuedFile::CurrentHandle = 1;
    q->Status = QWAITING;
    q->StartReadTime = 0.0f;
    q->PieceSize = 0;
    static_assert(sizeof(AnyCallback) == sizeof(void *));
    // The request keeps the callback as raw bytes, whichever kind it is; CallbackOf copies them
    // back. The assertion above ensures that the union is exactly one pointer wide.
    bMemCpy(&q->CallbackFunction, &callback, sizeof(callback));
    // Reads made for bundles are logged here as well, so bundles must form identically in a
    // replay.
    LogQueuedFilename(name);
    WaitingQueuedFileList.AddTail(q);
    return q;
}

AnyCallback CallbackOf(const QueuedFile *q) {
    AnyCallback c;
    bMemCpy(&c, &q->CallbackFunction, sizeof(c));
    return c;
}

void DirectReadDone(void *param, int numRead) {
    DirectRead *r = static_cast<DirectRead *>(param);
    // The slot is released before the callback runs, so the callback can start another read even
    // if the pool was full. That is why the record is copied first.
    DirectRead copy = *r;
    SlotFree(r);
    CallBack(copy.Callback, copy.Mode, copy.Param, numRead == copy.NumBytes ? 0 : 1, nullptr);
}

// Speech is read at once, bypassing the queue and the input log.
void DirectSpeechRead(void *buffer, const char *name, int filePos, int numBytes, AnyCallback callback,
                      int mode, void *param) {
    bFile *f = bOpen(name, BOPEN_MODE_READONLY);
    DirectRead *r = f ? static_cast<DirectRead *>(SlotMalloc()) : nullptr;
    if (!r) {
        // The caller hears of the failure instead of waiting for ever.
        bClose(f);
        CallBack(callback, mode, param, 1, nullptr);
        return;
    }
    r->Callback = callback;
    r->Mode = mode;
    r->Param = param;
    r->NumBytes = std::max(0, numBytes);
    bSeek(f, filePos, 0);
    bReadAsyncWithResult(f, buffer, numBytes, DirectReadDone, r);
    bClose(f);
}

// Failures are reported through the callback before this returns, so callers must be ready for it
// to run inside their AddQueuedFile call.
void AddQueuedFileCommon(void *buffer, const char *name, int filePos, int numBytes, AnyCallback callback,
                         int mode, void *param, const QueuedFileParams *params) {
    if (!name) {
        CallBack(callback, mode, param, 1, nullptr);
        return;
    }
    if (bMatchNameWithWildcard(kSpeechWildcard, name)) {
        DirectSpeechRead(buffer, name, filePos, numBytes, callback, mode, param);
        return;
    }
    if (!NewQueuedFile(buffer, name, filePos, numBytes, callback, mode, param, nullptr, params))
        CallBack(callback, mode, param, 1, nullptr);
}

// Only notes the outcome; the user's callback runs later, from CheckQueuedFileCallbacks. Fewer
// bytes than the piece asked for is an error.
void QueuedReadDone(void *param, int numRead) {
    QueuedFile *q = static_cast<QueuedFile *>(param);
    q->Status = numRead == q->PieceSize ? QDONE : QERROR;
}

// Memory decision of a bundle, through the input log.
bool RideroMemoryDecision(bool accept) {
    if (!QueuedFileRideroEnabled)
        return accept;
    // A replay ignores the free memory of this run and takes the recorded answer; otherwise
    // bundles could differ and the logged names would no longer match.
    if (Ridero::IsReplaying())
        return Ridero::GetData(1, RIDERO_CHANNEL_QUEUEDFILE_STATUS) != 0;
    if (Ridero::IsCapturing())
        Ridero::AddData(accept ? 1u : 0u, 1, RIDERO_CHANNEL_QUEUEDFILE_STATUS);
    return accept;
}

// Runs when the merged read ends. It copies each member's part to its own buffer, calls its
// callback and frees it. On failure nothing is copied and each member gets the error.
void BundleCallback(void *param, int result, void *) {
    QueuedFileBundle *b = static_cast<QueuedFileBundle *>(param);
    for (int i = 0; i < b->NumQueuedFiles; i++) {
        QueuedFile *q = b->QueuedFiles[i];
        // ReadBuffer starts at file offset ReadBufferBot: with a bottom of 2048, a request at 3000
        // is found 952 bytes in.
        if (result == 0 && q->pBuf && q->NumBytes > 0)
            bMemCpy(q->pBuf, b->ReadBuffer + (q->FilePos - b->ReadBufferBot), q->NumBytes);
        q->DoCallback(result);
        FreeQueuedFile(q);
    }
    if (b->ReadBuffer)
        bFree(b->ReadBuffer);
    SlotFree(b);
}

bool StartBundleRead(QueuedFileBundle *b) {
    int span = b->ReadBufferTop - b->ReadBufferBot;
    b->ReadBuffer = static_cast<uint8_t *>(bMalloc(span, 0x1040 | b->MemoryPoolNumber));
    if (!b->ReadBuffer)
        return false;
    AnyCallback callback;
    callback.Param2 = BundleCallback;
    // The merged read is an ordinary request with default parameters and the bundle as its
    // callback parameter.
    QueuedFile *r = NewQueuedFile(b->ReadBuffer, b->QueuedFiles[0]->Filename, b->ReadBufferBot, span,
                                  callback, QUEUED_FILE_CALLBACK_PARAM2, b, nullptr, nullptr);
    if (!r) {
        bFree(b->ReadBuffer);
        b->ReadBuffer = nullptr;
        return false;
    }
    // The members leave the queue only after both allocations have succeeded, so a failure leaves
    // each of them waiting to be read singly. From here the bundle owns them.
    for (int i = 0; i < b->NumQueuedFiles; i++)
        WaitingQueuedFileList.Remove(b->QueuedFiles[i]);
    // NewQueuedFile appended the request at the tail; moving it to the head makes
    // StartQueuedFileReading take it next.
    WaitingQueuedFileList.Remove(r);
    WaitingQueuedFileList.AddHead(r);
    return true;
}

void TryBundle() {
    QueuedFileBundle *b = static_cast<QueuedFileBundle *>(SlotMalloc());
    if (!b)
        return;
    new (b) QueuedFileBundle();
    // Stops at the first request that doesn't fit, so a bundle is an unbroken run from the head of
    // the queue. Fewer than two members is not worth a merged read, and the slot is returned.
    for (QueuedFile *q : WaitingQueuedFileList)
        if (!b->TestAddQueuedFile(q))
            break;
    if (b->NumQueuedFiles >= 2 && StartBundleRead(b))
        return;
    SlotFree(b);
}

int HigherPriorityFirst(QueuedFile *a, QueuedFile *b) {
    return a->Params.Priority >= b->Params.Priority;
}

// Compares at most 99 characters, which is all that LastQueuedFilename can hold beside its
// terminator.
bool IsLastQueuedFilename(const char *name) {
    return bStrNCmp(name, LastQueuedFilename, static_cast<int>(sizeof(LastQueuedFilename)) - 1) == 0;
}

} // namespace

void QueuedFile::DoCallback(int result) {
    CallBack(CallbackOf(this), CallbackModeUseParam2, CallbackParam, result, CallbackParam2);
}

// Adds the request if the merged read stays within its limits. The bundle is changed only when
// this returns true. The memory test comes last, so requests refused earlier put no entry in the
// input log.
bool QueuedFileBundle::TestAddQueuedFile(QueuedFile *q) {
    if (NumQueuedFiles >= QUEUED_FILE_BUNDLE_MAX_FILES)
        return false;
    // A partly read request is refused because BundleCallback fills its buffer from the beginning.
    if (q->NumRead != 0 || q->Params.Compressed || q->FilePos < 0 || q->NumBytes < 0)
        return false;
    if (NumQueuedFiles > 0 && bStrCmp(q->Filename, QueuedFiles[0]->Filename) != 0)
        return false;
    // The bottom is rounded down to a multiple of 2048, so offset 5000 becomes 4096. The sums are
    // 64-bit so that a large offset plus length can't overflow.
    int64_t bot = q->FilePos & ~2047;
    int64_t top = static_cast<int64_t>(q->FilePos) + q->NumBytes;
    int64_t oldSpan = 0;
    if (NumQueuedFiles > 0) {
        bot = std::min<int64_t>(bot, ReadBufferBot);
        top = std::max<int64_t>(top, ReadBufferTop);
        oldSpan = ReadBufferTop - ReadBufferBot;
    }
    int64_t span = top - bot;
    if (span > QUEUED_FILE_BUNDLE_MAX_SPAN)
        return false;
    // Limits the bytes read that nobody asked for. With 4096 to 6096 already covered, adding 1000
    // bytes at 7096 grows the span from 2000 to 4000, of which 1000 are the gap. Overlapping
    // requests can make this negative, which passes.
    if (span - oldSpan - q->NumBytes > QUEUED_FILE_BUNDLE_MAX_UNASKED)
        return false;
    int pool = 0;
    // Pool 0 must have a free block of twice the span plus 64 KB: a span of 100000 needs 265536
    // bytes. Failing that, files under CARS may use the car loader's pool if the span fits there.
    bool accept = static_cast<int64_t>(bLargestMalloc(0)) - 0x10000 >= 2 * span;
    if (!accept && bStrNICmp(q->Filename, "CARS\\", 5) == 0 && CarLoaderMemoryPoolNumber >= 0 &&
        CarLoaderMemoryPoolNumber < NUM_MEMORY_POOLS && bLargestMalloc(CarLoaderMemoryPoolNumber) >= span) {
        accept = true;
        pool = CarLoaderMemoryPoolNumber;
    }
    if (!RideroMemoryDecision(accept))
        return false;
    // Each test covers the whole span so far, so the pool found for the latest member is the one
    // the buffer will come from.
    ReadBufferBot = static_cast<int>(bot);
    ReadBufferTop = static_cast<int>(top);
    MemoryPoolNumber = static_cast<short>(pool);
    NumBytesQueued += q->NumBytes;
    QueuedFiles[NumQueuedFiles++] = q;
    return true;
}

// Starts the next piece, or sets a final status at once. Errors are not reported here: the request
// stays on the reading list until CheckQueuedFileCallbacks sees QERROR.
void QueuedFile::BeginRead() {
    StartReadTime = DebugTime();
    // Comes before the buffer check, so an empty request succeeds even with a null buffer, and the
    // file is not opened.
    if (NumBytes == 0) {
        Status = QDONE;
        return;
    }
    if (Params.Compressed) {
        // Nothing in this system decompresses queued reads.
        bPrintf("QueuedFile ERROR:  %s: compressed queued reads are not supported\n", Filename);
        Status = QERROR;
        return;
    }
    if (FilePos < 0 || NumBytes < 0 || !pBuf) {
        bPrintf("QueuedFile ERROR:  %s: bad request (%d bytes at %d)\n", Filename, NumBytes, FilePos);
        Status = QERROR;
        return;
    }
    bFile *f = bOpen(Filename, BOPEN_MODE_READONLY);
    if (!f) {
        Status = QERROR;
        return;
    }
    // A block size of 0 would never finish the request.
    int blockSize = Params.BlockSize > 0 ? Params.BlockSize : NumBytes;
    // With a block size of 32768, a request for 100000 bytes is read as three full pieces and one
    // of 1696.
    int piece = std::min(blockSize, NumBytes - NumRead);
    if (static_cast<int64_t>(bFileSize(f)) < static_cast<int64_t>(FilePos) + NumRead + piece) {
        bClose(f);
        Status = QERROR;
        return;
    }
    // Status, PieceSize and NumRead are set before the read starts, because its completion
    // compares against PieceSize and overwrites Status. Setting them afterwards could wipe out a
    // result already delivered.
    Status = QREADING;
    PieceSize = piece;
    bSeek(f, FilePos + NumRead, 0);
    NumRead += piece;
    bReadAsyncWithResult(f, pBuf + (NumRead - piece), piece, QueuedReadDone, this);
    bClose(f);
}

void InitQueuedFiles() {
    if (QueuedFileSlotPool)
        return;
    QueuedFileSlotPool = bNewSlotPool(kSlotSize, QUEUED_FILE_NUM_SLOTS, "QueuedFileSlotPool", 0);
    QueuedFileDebugTicker = bGetTicker();
}

void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, QueuedFileCallback callback,
                   void *param, const QueuedFileParams *params) {
    AnyCallback c;
    c.Param = callback;
    AddQueuedFileCommon(buffer, name, filePos, numBytes, c, QUEUED_FILE_CALLBACK_PARAM, param, params);
}

void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, QueuedFileCallback1 callback,
                   void *param, const QueuedFileParams *params) {
    AnyCallback c;
    c.OnlyParam = callback;
    AddQueuedFileCommon(buffer, name, filePos, numBytes, c, QUEUED_FILE_CALLBACK_ONLY_PARAM, param, params);
}

// Without this overload a literal nullptr would fit both callback types and the call would be
// ambiguous.
void AddQueuedFile(void *buffer, const char *name, int filePos, int numBytes, std::nullptr_t, void *param,
                   const QueuedFileParams *params) {
    AddQueuedFile(buffer, name, filePos, numBytes, static_cast<QueuedFileCallback>(nullptr), param, params);
}

// Unlike AddQueuedFile, this has no direct path for speech files. The returned request is freed
// once its callback has run, so the pointer must not be kept beyond that.
QueuedFile *AddQueuedFile2(void *buffer, const char *name, int filePos, int numBytes,
                           QueuedFileCallback2 callback, void *param, void *param2,
                           const QueuedFileParams *params) {
    AnyCallback c;
    c.Param2 = callback;
    QueuedFile *q = name ? NewQueuedFile(buffer, name, filePos, numBytes, c, QUEUED_FILE_CALLBACK_PARAM2,
                                         param, param2, params)
                         : nullptr;
    if (!q && callback)
        callback(param, 1, param2);
    return q;
}

// Starts reads until the limit is reached, the queue is empty, the next request is on another
// file, or its priority is too low.
void StartQueuedFileReading() {
    if (ActiveReads() >= QUEUED_FILE_MAX_READS || WaitingQueuedFileList.IsEmpty())
        return;
    for (;;) {
        WaitingQueuedFileList.Sort(HigherPriorityFirst);
        // Overlapping reads only within one file keep the drive on one file.
        if (QueuedFileNumReadsInProgress > 0 &&
            !IsLastQueuedFilename(WaitingQueuedFileList.GetHead()->Filename))
            return;
        if (EnableQueuedFileBundle)
            TryBundle();
        // Fetched again because TryBundle may have put a merged read at the head.
        QueuedFile *q = WaitingQueuedFileList.GetHead();
        if (q->Params.Priority < QueuedFileMinPriority)
            break;
        QueuedFileMinPriorityTimeoutCounter = 0;
        bSafeStrCpy(LastQueuedFilename, q->Filename);
        WaitingQueuedFileList.Remove(q);
        ReadingQueuedFileList.AddTail(q);
        // Counted even if BeginRead fails at once, since CheckQueuedFileCallbacks lowers the count
        // for failed reads too.
        QueuedFileNumReadsInProgress++;
        q->BeginRead();
        if (ActiveReads() >= QUEUED_FILE_MAX_READS || WaitingQueuedFileList.IsEmpty())
            return;
    }
    if (QueuedFileNumReadsInProgress > 0)
        return;
    // Reached only when the request at the head was held back by its priority and nothing is being
    // read. After enough such passes the threshold drops to 0, so that a forgotten setting can't
    // stall the queue for good.
    if (++QueuedFileMinPriorityTimeoutCounter >= QUEUED_FILE_MIN_PRIORITY_TIMEOUT) {
        QueuedFileMinPriority = 0;
        QueuedFileMinPriorityTimeoutCounter = 0;
    }
}

// Deals with at most one request per call, the oldest one started.
void CheckQueuedFileCallbacks() {
    bServiceFileSystem();
    if (ReadingQueuedFileList.IsEmpty())
        return;
    QueuedFile *q = ReadingQueuedFileList.GetHead();
    int status = q->Status;
    if (QueuedFileRideroEnabled) {
        if (Ridero::IsReplaying()) {
            unsigned int recorded = Ridero::GetData(4, RIDERO_CHANNEL_QUEUEDFILE_STATUS);
            if (recorded <= QERROR) {
                status = static_cast<int>(recorded);
                // The recording says this read had ended by now, so wait for the real one to end
                // too; calling back earlier would hand over an unfilled buffer. A recorded status
                // of still reading holds the callback back even if the data is already here.
                if (status == QDONE || status == QERROR)
                    for (;;) {
                        uint32_t seen = FILESYS_activity();
                        bServiceFileSystem();
                        if (q->Status != QREADING)
                            break;
                        bWaitForFileWork(seen);
                    }
            }
        } else if (Ridero::IsCapturing()) {
            Ridero::AddData(static_cast<unsigned int>(status), 4, RIDERO_CHANNEL_QUEUEDFILE_STATUS);
        }
    }
    if (status == QDONE) {
        ReadingQueuedFileList.Remove(q);
        QueuedFileNumReadsInProgress--;
        // More pieces remain. The request goes back to the waiting list and is sorted again, which
        // lets a more urgent request in between two pieces.
        if (q->NumRead < q->NumBytes) {
            q->Status = QWAITING;
            WaitingQueuedFileList.AddTail(q);
            return;
        }
        // The request is already off the list and out of the count, so the callback may queue new
        // reads. It is freed only afterwards, as DoCallback reads its fields.
        q->DoCallback(0);
        FreeQueuedFile(q);
    } else if (status == QERROR) {
        ReadingQueuedFileList.Remove(q);
        QueuedFileNumReadsInProgress--;
        q->DoCallback(1);
        FreeQueuedFile(q);
    }
}

// Finished reads are handled first, so the place they free can be filled in the same call.
void ServiceQueuedFiles() {
    CheckQueuedFileCallbacks();
    StartQueuedFileReading();
}

// Finished reads still waiting for their callback count as busy. Direct speech reads bypass the
// queue and are not seen here.
bool IsQueuedFileBusy() {
    return QueuedFileNumReadsInProgress > 0 || !WaitingQueuedFileList.IsEmpty();
}

// Callbacks run inside this call, and any reads they queue prolong the wait.
void BlockWhileQueuedFileBusy() {
    for (;;) {
        // Taken before servicing, so that file work finishing in the meantime is not missed by the
        // wait below.
        uint32_t seen = FILESYS_activity();
        ServiceQueuedFiles();
        if (!IsQueuedFileBusy())
            return;
        bWaitForFileWork(seen);
    }
}

// Lasts until the next call or until StartQueuedFileReading times it out.
void SetQueuedFileMinPriority(int priority) {
    QueuedFileMinPriority = priority;
}

int GetQueuedFileSize(const char *name) {
    return bFileSize(name);
}
