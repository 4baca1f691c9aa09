// The transfer queue: sample data travels to I/O-processor RAM or sound RAM
// in pieces of at most 4,096 bytes, one on the link at a time, sent by the
// transfer thread in three priority levels.

#include "snd/source/library/ps2/snddrv.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bPtr32.hpp"

#include <atomic>
#include <cstring>

namespace Snd {

// Splits each transfer into pieces and sends them one after the other from a thread of its own.
// QueueRequest takes records from a free list and appends them to the queue of their priority;
// DmaThread sends the head of the highest queue that is not empty, and CompletionHandler returns
// the record and wakes the thread for the next piece. The lists and sDmaActive are shared between
// these, so they are touched with interrupts masked. Init must have run before anything is queued.
DmaRequest Dma::sRequestBuff[Dma::MAX_DMA_REQUESTS];
CListQueue Dma::sListFree;
CListQueue Dma::sListQueued[Dma::NUM_LISTS];
// Set when the thread picks a piece and cleared by its completion, which keeps a second piece off
// the link meanwhile.
int Dma::sDmaActive = 0;
uint32_t Dma::sTransferedAt = 0;
// Runs from 1 to 0xFFFFFF and skips 0, so a queued record's handle is never 0, the value that
// marks a finished one.
uint32_t Dma::sHandleSeqNum = 1;
uint32_t Dma::sLastQueueID = 0;
int Dma::sDmaThreadSema = -1;
int Dma::sDmaThreadID = -1;
// Only addr is used: the buffer in I/O-processor RAM through which data for sound RAM passes.
sceSifDmaData Dma::sSpuDmaDataTemp;

namespace {

constexpr int kThreadPriority = 5;
constexpr int kSemaMax = 253;
// Waits for a free record are bounded: pieces complete in microseconds, so a
// second without one means the queue is stuck.
constexpr uint64_t kRecordWait = KERNEL_BUS_CLOCK;

// The node must not be on another list, as its link is overwritten.
void Append(CListQueue &q, CListNode *node) {
    node->pNext = nullptr;
    if (q.ptail)
        q.ptail->pNext = node;
    else
        q.phead = node;
    q.ptail = node;
    q.entries += 1;
}

CListNode *PopHead(CListQueue &q) {
    CListNode *node = q.phead;
    if (!node)
        return nullptr;
    q.phead = node->pNext;
    if (!q.phead)
        q.ptail = nullptr;
    q.entries -= 1;
    node->pNext = nullptr;
    return node;
}

DmaRequest *RequestOf(CListNode *node) {
    // Relies on linkNode being the first member of DmaRequest; a null node then gives a null
    // request.
    return reinterpret_cast<DmaRequest *>(node);
}

void Signal() {
    int count = 0, max = 0;
    // Does nothing when the semaphore does not exist yet or its count is full.
    if (Dma::sDmaThreadSema > 0 && KernelReferSemaStatus(Dma::sDmaThreadSema, &count, &max, nullptr) >= 0 &&
        count < max)
        KernelSignalSema(Dma::sDmaThreadSema);
}

int FreeRecords() {
    // Interrupts are turned on again only if they were on before, so this also works for a caller
    // that has masked them itself.
    const int was = KernelDisableInterrupts();
    const int n = Dma::sListFree.entries;
    if (was)
        KernelEnableInterrupts();
    return n;
}

bool Active() {
    const int was = KernelDisableInterrupts();
    const bool active = Dma::sDmaActive != 0;
    if (was)
        KernelEnableInterrupts();
    return active;
}

// Waits, nudging the thread, until `needed` records are free; false after
// the bound.
bool WaitForRecords(int needed) {
    const uint64_t until = KernelGetTimerSystemTime() + kRecordWait;
    while (FreeRecords() < needed) {
        // While a piece is under way its completion signals the thread, so a nudge is needed only
        // when idle.
        if (!Active())
            Signal();
        if (KernelGetTimerSystemTime() > until || Dma::sDmaThreadSema <= 0)
            return false;
        KernelRotateThreadReadyQueue(0);
    }
    return true;
}

// Waits, nudging the thread, until the request's last piece is answered;
// false after the bound.
bool WaitForRequest(DmaRequestHandle h) {
    const uint64_t until = KernelGetTimerSystemTime() + kRecordWait;
    for (;;) {
        const int was = KernelDisableInterrupts();
        // Completion sets the record's handle to 0, and reuse gives it a new number; either way it
        // no longer matches.
        const bool finished = h.pRequest->handle != h.handle;
        if (was)
            KernelEnableInterrupts();
        if (finished)
            return true;
        if (!Active())
            Signal();
        if (KernelGetTimerSystemTime() > until || Dma::sDmaThreadSema <= 0)
            return false;
        KernelRotateThreadReadyQueue(0);
    }
}

} // namespace

int Dma::Init() {
    sSpuDmaDataTemp = sceSifDmaData{};
    sSpuDmaDataTemp.addr = reinterpret_cast<uintptr_t>(sceSifAllocIopHeap(DM_MAX_LENGTH));
    sListFree = CListQueue{};
    for (CListQueue &q : sListQueued)
        q = CListQueue{};
    for (DmaRequest &r : sRequestBuff) {
        r = DmaRequest{};
        Append(sListFree, &r.linkNode);
    }
    sHandleSeqNum = 1;
    sDmaActive = 0;
    sLastQueueID = 0;
    // The lists must be in order before the thread starts, since it may look at them at once. If a
    // step fails, what was made so far stays for Restore to give back.
    sDmaThreadSema = KernelCreateSema(0, kSemaMax);
    if (sDmaThreadSema < 0)
        return -6;
    sDmaThreadID = KernelCreateThread(DmaThread, DMA_THREAD_STACK_SIZE, kThreadPriority);
    if (sDmaThreadID < 0 || KernelStartThread(sDmaThreadID, nullptr) < 0)
        return -6;
    return 0;
}

int Dma::Restore() {
    const int was = KernelDisableInterrupts();
    sListFree = CListQueue{};
    for (CListQueue &q : sListQueued)
        q = CListQueue{};
    sDmaActive = 0;
    if (was)
        KernelEnableInterrupts();
    // The thread goes before the semaphore it waits on and the buffer it sends through. It has to
    // be dormant before it can be deleted.
    if (sDmaThreadID >= 0) {
        int status = KERNEL_THS_DORMANT;
        KernelReferThreadStatus(sDmaThreadID, &status, nullptr);
        if (status != KERNEL_THS_DORMANT)
            KernelTerminateThread(sDmaThreadID);
        KernelDeleteThread(sDmaThreadID);
        sDmaThreadID = -1;
    }
    if (sDmaThreadSema > 0)
        KernelDeleteSema(sDmaThreadSema);
    sDmaThreadSema = -1;
    if (sSpuDmaDataTemp.addr)
        sceSifFreeIopHeap(reinterpret_cast<void *>(sSpuDmaDataTemp.addr));
    sSpuDmaDataTemp.addr = 0;
    return 0;
}

// Returns the handle of the last piece. All pieces share one priority and so one queue, which is
// worked off in order, so when the last is done the others are too. If records run out midway the
// result is -9, but pieces already queued stay queued.
DmaRequestHandle Dma::QueueRequest(int playloc, uint32_t source, uint32_t destination, int length,
                                   DmaPriority priority, DmaTransferType type) {
    DmaRequestHandle last{static_cast<uint32_t>(-9), nullptr};
    if (length <= 0 || priority < LOW || priority > HIGH || sDmaThreadSema <= 0)
        return DmaRequestHandle{static_cast<uint32_t>(-8), nullptr};
    int remaining = length;
    while (remaining > 0) {
        // A synchronous request waits until a reserve of records is free, which leaves some for
        // asynchronous ones.
        if (type == SYNC && !WaitForRecords(MIN_FREELIST_ENTRIES))
            return DmaRequestHandle{static_cast<uint32_t>(-9), nullptr};
        // With no record free an asynchronous request waits too, bounded.
        if (type != SYNC && !WaitForRecords(1))
            return DmaRequestHandle{static_cast<uint32_t>(-9), nullptr};
        const int piece = remaining < DM_MAX_LENGTH ? remaining : DM_MAX_LENGTH;
        const int was = KernelDisableInterrupts();
        DmaRequest *r = RequestOf(PopHead(sListFree));
        // Another thread can take the record between the wait and the masking, so an empty list
        // here just means trying again.
        if (!r) {
            if (was)
                KernelEnableInterrupts();
            continue;
        }
        // The priority in the top byte lets CompletionHandler find the queue: priority 2 with
        // number 5 gives 0x02000005.
        const uint32_t handle = (uint32_t(priority) << 24) | sHandleSeqNum;
        sHandleSeqNum = sHandleSeqNum >= 0xFFFFFF ? 1 : sHandleSeqNum + 1;
        r->playloc = playloc;
        r->pSrc = source;
        r->pDst = destination;
        // The device takes whole 64-byte units; the source gives what it has.
        r->length = (piece + 63) & ~63;
        // A request of 10,000 bytes becomes 4,096, 4,096 and 1,808; the last has a length of 1,856
        // but a srcLength of 1,808, so nothing past the source is read.
        r->srcLength = piece;
        r->handle = handle;
        r->priority = priority;
        r->transferType = type;
        Append(sListQueued[priority], &r->linkNode);
        if (was)
            KernelEnableInterrupts();
        last = DmaRequestHandle{handle, r};
        source += static_cast<uint32_t>(r->length);
        destination += static_cast<uint32_t>(r->length);
        remaining -= piece;
    }
    // One signal is enough for all pieces, as each completion signals again.
    Signal();
    return last;
}

int Dma::IsComplete(DmaRequestHandle h) {
    // A refused request has no record and also counts as complete, so the caller has to look at
    // the handle itself to notice an error.
    if (!h.pRequest)
        return 1;
    const int was = KernelDisableInterrupts();
    const bool finished = h.pRequest->handle != h.handle;
    if (was)
        KernelEnableInterrupts();
    if (finished)
        return 1;
    // The transfer thread's timing must not decide in which tick a transfer
    // is seen done. Not with interrupts masked: the answer needs them.
    if (gRunsRepeat && was) {
        if (WaitForRequest(h))
            return 1;
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            SNDI_message("a transfer to device memory was not done in a second; it is looked at again later");
    }
    // A stalled thread gets a nudge after five seconds without progress.
    if (std::atomic_ref<uint32_t>(sndgs.audiotick).load() - sTransferedAt > 500)
        Signal();
    return 0;
}

void Dma::CompletionHandler(uint32_t handle) {
    const uint32_t list = handle >> 24;
    if (list >= NUM_LISTS)
        return;
    CListQueue &q = sListQueued[list];
    DmaRequest *r = RequestOf(q.phead);
    // Only the head of a queue can be under way. An answer that does not match it, such as a
    // repeated one, is ignored.
    if (!r || r->handle != handle)
        return;
    PopHead(q);
    r->handle = 0;
    Append(sListFree, &r->linkNode);
    sDmaActive = 0;
    Signal();
}

void Dma::DmaThread(void *) {
    for (;;) {
        if (KernelWaitSema(sDmaThreadSema) < 0)
            return;
        int was = KernelDisableInterrupts();
        DmaRequest *r = nullptr;
        // If a piece is still under way the signal is used up without effect; the completion gives
        // a new one.
        if (!sDmaActive)
            for (int list = HIGH; list >= LOW && !r; --list)
                r = RequestOf(sListQueued[list].phead);
        if (!r) {
            if (was)
                KernelEnableInterrupts();
            continue;
        }
        // The piece is copied while interrupts are masked, because its record may be completed and
        // reused during the sending.
        const DmaRequest piece = *r;
        sDmaActive = 1;
        sTransferedAt = std::atomic_ref<uint32_t>(sndgs.audiotick).load();
        if (was)
            KernelEnableInterrupts();
        const uint32_t staging = static_cast<uint32_t>(sSpuDmaDataTemp.addr);
        uint8_t *from = bGetArenaBase() + piece.pSrc;
        // Data for sound RAM goes to the staging buffer first and the command has it moved on from
        // there; other data goes straight to its destination.
        sceSifDmaData transfer{reinterpret_cast<uintptr_t>(from),
                               piece.playloc == SNDMEMLOC_SPU ? staging : piece.pDst, piece.srcLength, 0};
        // A source outside the arena is not transferred, but the command still goes out.
        sLastQueueID = bArenaContains(from) ? sceSifSetDma(&transfer, 1) : 0;
        DMAMSG msg;
        std::memset(&msg, 0, sizeof(msg));
        msg.Hdr[0] = sizeof(DMAMSG);
        msg.cmd = piece.playloc == SNDMEMLOC_IOP ? 4 : 1;
        msg.handle = static_cast<int32_t>(piece.handle);
        msg.psrc = staging;
        msg.pdst = piece.pDst;
        msg.length = static_cast<uint16_t>(piece.length);
        msg.priority = static_cast<int16_t>(piece.priority);
        if (!sceSifSendCmd(0, &msg, sizeof(msg), nullptr, nullptr, 0)) {
            // No driver takes the piece: it completes unsent rather than stall the queue.
            was = KernelDisableInterrupts();
            CompletionHandler(piece.handle);
            if (was)
                KernelEnableInterrupts();
        }
    }
}

} // namespace Snd
