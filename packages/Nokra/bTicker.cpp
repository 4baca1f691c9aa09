/*
 * Reads the kernel's cycle counter and scales differences between two readings.
 */
#include "Nokra/bTicker.hpp"

#include "Host/kernel/Kernel.hpp"

unsigned int bGetTicker() {
    return KernelGetCycleCount();
}

void bInitTicker() {}

float bGetTickerDifference(unsigned int start, unsigned int end) {
    // Unsigned subtraction stays right across one counter wrap: from 0xFFFFFFF0 to 0x10 is 32
    // cycles.
    unsigned int cycles = end - start;
    return float(cycles) * 3.3333333e-6f * 1.0167f;
}

float bGetTickerDifference(unsigned int start) {
    return bGetTickerDifference(start, bGetTicker());
}

unsigned int bGetFixTickerDifference(unsigned int start, unsigned int end) {
    return ((end - start) * 64u) / 293u;
}
