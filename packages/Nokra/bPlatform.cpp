/*
 * Starts the ticker, records whether the machine has more than 64 MB of memory, and wraps kernel
 * and thread services for the base library.
 */
#include "Nokra/bPlatform.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bTicker.hpp"
#include "ovurcore/system/Thread.hpp"

int bSonyToolConnected = 0;

void NokraInit() {
    bInitTicker();
    bFigureOutPSX2Platform();
}

void bFigureOutPSX2Platform() {
    // The development tool has more main memory than a retail console.
    bSonyToolConnected = KernelGetMemorySize() > 0x4000000 ? 1 : 0;
}

int bDisableInterrupts() {
    return KernelDisableInterrupts();
}

void bRestoreInterrupts(int previous) {
    // Nested pairs work because an inner one sees zero and leaves interrupts off until the outer
    // restore.
    if (previous)
        KernelEnableInterrupts();
}

void bThreadYield(int ms) {
    THREAD_yield(ms);
}

bool bIsMainThread() {
    return THREAD_iscurrent(nullptr);
}

bool bIsValidPointer(const void *p, int alignment) {
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (alignment > 1 && address % uintptr_t(alignment) != 0)
        return false;
    return KernelIsMappedAddress(p);
}
