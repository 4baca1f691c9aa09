#pragma once
// Asynchronous sample-bank loads: the state of the one file load and the
// one memory load that may run at a time.

#include "snd/source/library/cmn/sndi.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstdint>

struct SNDASYNCLOADBUFFER {
    int fileop;
    int32_t dlhandle;
    CmnRequestHandle cmnRequestHandle;
    bPtr32<uint8_t> ploadbuf;
    int8_t state; // 0 free, 1 read issued, 2 data present, 3 transfer issued
    uint8_t pad[3];
};

// Placed at the start of the caller's memory; the load buffers follow it.
struct SNDBANKASYNCINSTANCE {
    int32_t synctaskadded;
    int32_t aborting;
    int32_t fileopen;
    int32_t failgracefully;
    int openop;
    int closeop;
    int32_t fhandle;
    BANKVER5 *pbank;
    void *(*mallocfn)(int size);
    int32_t fileoffset;
    int32_t dloffset;
    int32_t totalbanksize;
    int32_t hdrxferremaining;
    uint32_t piopcpuram;
    int32_t iopcpudownloaded;
    int32_t iopcpuxferremaining;
    uint32_t pspuram;
    int32_t spudownloaded;
    int32_t spuxferremaining;
    uint16_t loadbufsize;
    uint16_t bhandle;
    uint16_t readsissued;
    uint16_t readscompleted;
    uint16_t processesissued;
    uint16_t processescompleted;
    SNDASYNCLOADBUFFER salb[4];
};
// The first load buffer may start 63 bytes below offset 312.
static_assert(sizeof(SNDBANKASYNCINSTANCE) <= 312 - 63);

struct SNDBANKASYNCSTATE {
    SNDBANKASYNCINSTANCE *pi;
    int32_t readpriority;
    int32_t lasterror;
    char filename[96]; // for the messages of a failed load
};

struct SNDBANKASYNCMEMSTATE {
    int8_t loading;
    uint8_t pad;
    uint16_t bhandle;
    int32_t dlhandle;
    CmnRequestHandle cmnRequestHandle;
    int32_t iopcpudownloaded;
    int32_t spudownloaded;
};

extern SNDBANKASYNCSTATE sndbas;
extern SNDBANKASYNCMEMSTATE sndbams;

// Memory a file load needs at least: the instance and four 64-byte buffers.
constexpr int SNDBANKASYNC_MINMEM = 504 + 4 * 64;

int SNDBANK_asyncloadmem(int *phandle, BANKVER5 *bank);
int SNDBANK_asyncloadmemdone();
int SNDBANK_asyncload(char *filename, int fileoffset, void *instancemem, int memsize, void *(*mallocfn)(int));
int SNDBANK_asyncloadi(const char *filename, int fileoffset, void *instancemem, int memsize,
                       void *(*mallocfn)(int), bool failgracefully);
int SNDBANK_asyncdone();
int SNDBANKI_loadbufsize(int memsize);

void SNDBANKI_asyncloadmem100hz();
void SNDBANKI_asyncloadmemresolve();
void SNDBANKI_asyncservice();
void SNDBANKI_asyncserver();
void SNDBANKI_asyncprocess();
void SNDBANKI_asyncissuereads();
void SNDBANKI_asynccompletereads();
void SNDBANKI_asyncxferhdr();
void SNDBANKI_asyncissuedownloads();
void SNDBANKI_asynccompletedownload();
void SNDBANKI_asyncresolve();
void SNDBANKI_abortload();
