#pragma once

// Start-up of the base library and its platform services.

#include <cstdint>

extern int bSonyToolConnected;

void NokraInit();
void bFigureOutPSX2Platform();

// Returns whether interrupts were enabled; restore with that value.
int bDisableInterrupts();
void bRestoreInterrupts(int previous);

void bThreadYield(int ms);
bool bIsMainThread();

// Whether p is aligned and lies in mapped memory.
bool bIsValidPointer(const void *p, int alignment);
