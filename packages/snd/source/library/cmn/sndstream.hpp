#pragma once
// Sound streams: chunked sound files or memory regions played request after
// request through a packet player, with their controls and status.

#include "snd/source/library/cmn/sndi.hpp"
#include "snd/source/library/mix/mix.hpp"

#include <cstdint>

namespace Snd {

struct Fader {
    VariableTimerClient variableTimerClient;
    float targetVol;
    float incrementPerUpdate;
};

struct StreamSourceChannelState {
    float azimuth; // degrees; kAzimuthUnset: the default layout
    uint8_t isDirect;
    uint8_t sourceChannel;
    uint16_t pad;
    float vol;
    Fader fader;
};

constexpr float kAzimuthUnset = -1000000.0f;

void StreamFader(void *data);

} // namespace Snd

struct SNDSTREAMREQUEST {
    SNDLINKNODE node;
    int streamrequestid;
    int sndrequesthandle;
    uint32_t avgdatarate;
    uint32_t currentframe;
    int totalframes;
    uint32_t outstandingframes;
    int holdtime;
    uint8_t continuation;
    uint8_t isgeneric;
    uint8_t refused; // its header could not be played: its data is dropped
    uint8_t pad;
};

struct SNDSTREAMCHANNEL {
    int streamhandle;
    int shandle;
    int packetinstancehandle;
    int lastsndrequesthandle;
    int8_t state; // 0 idle, 1 playing, 2 format change pending
    int8_t fromtap;
    uint8_t useOldAzimuthBehaviour;
    uint8_t pad;
    SNDSAMPLEFORMAT cursf;
    SNDSAMPLEFORMAT newsf;
    SNDSAMPLEATTR cursa;
    SNDSAMPLEATTR newsa;
    SNDPLAYOPTS po;
    float *pFxVolume;
    SNDFILTERDEF filter;
    SNDLINKLIST allocatedrequests;
    SNDLINKLIST freerequests;
    SNDSTREAMREQUEST *parsingrequest;
    Snd::StreamSourceChannelState sourceChannelState[6];
};

struct SNDSTREAMSTATE {
    SNDSTREAMCHANNEL *pstrm[32];
};
extern SNDSTREAMSTATE sndstrms;

struct SNDSTREAMSTATUS {
    int outstandingrequests;
    int currentrequest;
    int timebuffered;
};

struct SNDREQUESTSTATUS {
    int state; // 0 queued, 1 loaded, 2 playing, 3 finished
    int currenttime;
    int timetoend;
    int timebuffered;
};

int SNDSTRM_overheadtap(int maxrequests, int maxpackets);
int SNDSTRM_overhead(int maxrequests, int maxpackets);
int SNDSTRM_create(SNDPLAYOPTS *opts, int maxrequests, int maxpackets, void *memory, int size);
int SNDSTRM_createtap(int tap, SNDPLAYOPTS *opts, int maxrequests, int maxpackets, void *memory, int size);
int SNDSTRM_queuefile(int stream, int holdtime, const char *name, int offset);
int SNDSTRM_queuemem(int stream, int holdtime, void *address, int offset);
int SNDSTRM_queuerequestid(int stream, int holdtime, int requestid);
int SNDSTRM_modifyhold(int request, int holdtime);
int SNDSTRM_purge(int stream);
int SNDSTRM_destroy(int stream);
int SNDSTRM_setgreedylevel(int stream, int level);

int SNDSTRM_setvol(int stream, int channel, float vol);
int SNDSTRM_autovol(int stream, int ms, int vol);
int SNDSTRM_getprogvol(int stream);
int SNDSTRM_setazimuth(int stream, int channel, float degrees);
int SNDSTRM_fxlevel(int stream, int bus, int level);
int SNDSTRM_drylevel(int stream, int level);
int SNDSTRM_lowpass(int stream, int cutoff);
int SNDSTRM_pitchmult(int stream, int mult);
int SNDSTRM_timemult(int stream, int mult);
int SNDSTRM_status(int stream, SNDSTREAMSTATUS *status);
int SNDSTRM_requeststatus(int request, SNDREQUESTSTATUS *status);

// Internal.
SNDSTREAMCHANNEL *SNDSTRMI_getstreamptr(int stream);
SNDSTREAMREQUEST *SNDSTRMI_getrequestptr(int request);
int SNDSTRMI_numcreated();
int SNDSTRMI_destroyall();
uint32_t SNDSTRMI_calcdatarate(const SNDSAMPLEFORMAT *sf);
void SNDSTRMI_service();
bool SNDSTRMI_isheld(SNDSTREAMCHANNEL *strm);
// Checks a "SCHl" payload of `bytes` bytes before it is parsed: its tags end
// inside it. 0, or -7 with the problem in the buffer.
int SNDSTRMI_checkheader(const uint8_t *payload, int bytes, char *problem, int problemSize);

namespace Snd {
void StreamRemoveFaders(SNDSTREAMCHANNEL *strm);
// The voice channel's azimuth field from degrees.
uint16_t StreamAzimuth(float degrees);
} // namespace Snd
