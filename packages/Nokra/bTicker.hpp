#pragma once

// Millisecond timing from the processor's cycle counter.

unsigned int bGetTicker();
void bInitTicker();
float bGetTickerDifference(unsigned int start, unsigned int end);
float bGetTickerDifference(unsigned int start);
unsigned int bGetFixTickerDifference(unsigned int start, unsigned int end);
