#pragma once
// Packet players: a voice set of the software mixer fed packet by packet.

#include "snd/source/library/cmn/sndi.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstdint>

struct SNDPACKET {
    SNDSAMPLEFORMAT ssf;
    uint32_t numframes : 31;
    uint32_t continuation : 1;
    int sizeofsamples;
    void *psamples[6];
};

// A ring entry; its sample pointers are arena offsets so that the ring
// keeps its 32 bytes per packet.
struct SNDPACKETENTRY {
    int handle;
    uint32_t numframes : 31;
    uint32_t continuation : 1;
    bPtr32<void> psamples[6];
};
static_assert(sizeof(SNDPACKETENTRY) == 32);

struct SNDPACKETCHAN {
    int shandle;
    int lastpackethandle;
    uint32_t masterReleasePacket;
    uint32_t masterCurrentPacket;
    uint32_t numPacketsProcessed[6];
    int16_t playpacket[6];
    int16_t outstandingpackets[6];
    int16_t maxpackets;
    int8_t masterpacketchan;
    uint8_t pad;
    int16_t releasepacket;
    int16_t submitpacket;
    uint32_t totalframes;
    uint32_t outstandingframes;
    uint32_t outstandingplatformframes;
    void *pplatformmem;
    void (*preleasefunc)(void *samples, void *clientdata);
    void (*pframesfunc)(int player, int frames, void *clientdata);
    void *pclientdata;
    SNDSAMPLEFORMAT sampleformat;
    bPtr32<void> ptsdata[6];
};
constexpr int SNDPKTPLAY_HEAD = 160;
static_assert(sizeof(SNDPACKETCHAN) <= SNDPKTPLAY_HEAD);

// A queued callback: a tagged pair in place of the frames/pointer union.
struct SNDIPACKETCALLBACK {
    uint16_t type; // 1 release, 0 frames
    uint16_t chan;
    uint32_t frames;
    void *psamples;
};

constexpr int SNDPKTPLAY_MAXCALLBACKS = 96;

struct SNDPACKETSTATE {
    int callbackindex;
    SNDIPACKETCALLBACK spcb[SNDPKTPLAY_MAXCALLBACKS];
    SNDPACKETCHAN *ppc[32];
};
extern SNDPACKETSTATE sndpps;

int SNDPKTPLAY_overhead(int maxpackets);
int SNDPKTPLAY_create(void (*preleasefunc)(void *, void *), void (*pframesfunc)(int, int, void *),
                      void *pclientdata, void *pmem, int memsize);
int SNDPKTPLAY_start(int player, SNDSAMPLEFORMAT *fmt, SNDSAMPLEATTR *attr, SNDPLAYOPTS *opts);
int SNDPKTPLAY_submit(int player, SNDPACKET *packet);
int SNDPKTPLAY_submitspace(int player);
int SNDPKTPLAY_framesoutstanding(int player);
int SNDPKTPLAY_purge(int packetinstancehandle, int starthandle, int endhandle);
int SNDPKTPLAY_stop(int player);
int SNDPKTPLAY_destroy(int player);

// For the mixer's packet unpackers (driver thread).
void *SNDPKTPLAYI_get(int player, int channel, int *frames, int *continuation);
void SNDPKTPLAYI_freeframes(int player, int channel, int frames);
int SNDPKTPLAYI_voicetopackethandle(int voice);
int SNDPKTPLAYI_gethighchannel(int voice, int channels);
int SNDPKTPLAYI_overhead(int maxpackets);
// The "no data for this channel" answer of SNDPKTPLAYI_get.
inline void *const SNDPKTPLAY_NODATA = reinterpret_cast<void *>(intptr_t(-1));
