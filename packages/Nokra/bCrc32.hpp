#pragma once
// CRC-32 as computed by POSIX cksum (polynomial 0x04C11DB7, most
// significant bit first, the length fed in after the data), from a seed.

extern const unsigned int bCrcTable[256];

unsigned int bCalculateCrc32(const void *data, int length, unsigned int seed);
