/*
 * Feeds a packet player with two buffers in turn: each released buffer comes back through
 * PacketReleaseCallback to HandlePacketRelease, which fills and submits it again. SetSynthData has
 * to come before StartSynthesis, which primes the player with silence. UpdateFrequency only stores
 * a target and a packet count; the callback moves mCurrentPos towards it, while mPlaybackPos
 * follows what is really played. A nonzero mSampleRate means running, and StopSynthesis clears it
 * to end the refilling.
 */
#include "QivXSound/Slivra/SlivraSynthesis.hpp"

#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndpktplay.hpp"

#include <cmath>
#include <cstring>

namespace {

constexpr int kPackets = 8;
// The crossfade of the highest rate the workspace takes is 24 samples.
constexpr int kMaxOverlap = 32;

int Round(float v) {
    return static_cast<int>(std::round(v));
}

// The sound library's lock, held for a scope.
struct Critical {
    Critical() { SNDSYS_entercritical(); }
    ~Critical() { SNDSYS_leavecritical(); }
    Critical(const Critical &) = delete;
    Critical &operator=(const Critical &) = delete;
};

} // namespace

// Room for the player's own memory and two buffers of 16-bit samples. The constructor turns the
// 2212 bytes into 552 samples per buffer, rounding down to an even count.
int SlivraSynthesis::GetMemblockSize() {
    return SNDPKTPLAY_overhead(kPackets) + 553 * 4;
}

SlivraSynthesis::SlivraSynthesis(void *workspace, int size) {
    const int room = size - SNDPKTPLAY_overhead(kPackets);
    mMaxPacketSize = room > 0 ? (room / 8) * 2 : 0;
    if (workspace && mMaxPacketSize > 0) {
        mPacketData[0] = static_cast<short *>(workspace);
        mPacketData[1] = mPacketData[0] + mMaxPacketSize;
    }
}

SlivraSynthesis::~SlivraSynthesis() {
    StopSynthesis();
}

bool SlivraSynthesis::SetSynthData(SlivraSynthData &data) {
    const int rate = data.GetSampleRate();
    if (rate == 0)
        return false;
    const int running = mSampleRate.load();
    // The player was started with a fixed rate in its format, so while it runs only data of the
    // same rate is accepted.
    if (running >= 1 && running != rate)
        return false;
    const int noJump = Round(static_cast<float>(rate) * 0.011f);
    const int overlap = Round(static_cast<float>(rate) * 0.0005f);
    // A jump late in a packet writes its crossfade past the packet's normal end, so a buffer must
    // hold both lengths: 485 + 22 samples at 44100 Hz.
    if (mMaxPacketSize < noJump + overlap || overlap > kMaxOverlap)
        return false;
    Critical lock;
    mSynthData = &data;
    mNoJumpSize = mPacketSize = noJump;
    mOverlapSize = overlap;
    return true;
}

int SlivraSynthesis::StartSynthesis(float frequency, void *workspace, int size) {
    StopSynthesis();
    if (mMaxPacketSize < 80 || !workspace || size < 4 * mMaxPacketSize + SNDPKTPLAY_overhead(kPackets))
        return -1;
    // The workspace holds the first buffer, the second at 2 * mMaxPacketSize bytes, then the
    // player's memory at 4 * mMaxPacketSize.
    auto *base = static_cast<uint8_t *>(workspace);
    mPacketData[0] = reinterpret_cast<short *>(base);
    mPacketData[1] = reinterpret_cast<short *>(base + 2 * mMaxPacketSize);
    mPacketHandle = SNDPKTPLAY_create(PacketReleaseCallback, nullptr, this, base + 4 * mMaxPacketSize,
                                      SNDPKTPLAY_overhead(kPackets));
    if (mPacketHandle < 0)
        return -1;
    if (!mSynthData || mPacketSize < 1) {
        SNDPKTPLAY_destroy(mPacketHandle);
        mPacketHandle = -1;
        return -1;
    }
    const int p = mSynthData->FrequencyToSample(frequency);
    // This state is complete before the player starts, because the release callback reads it. Both
    // positions begin on the same sample, so there is no drift yet.
    mPacketCountdown.store(1);
    mNoJumpRemaining = mNoJumpSize;
    mPlaybackPos = mCurrentPos = p;
    mTargetPos.store(p);
    mCurrentCycle.store(mSynthData->SampleToCycle(p));

    SNDSAMPLEFORMAT format{static_cast<uint16_t>(mSynthData->GetSampleRate()),
                           static_cast<uint8_t>(mStereo ? 2 : 1), 8};
    SNDSAMPLEATTR attr;
    SND_attrsetdef(&attr);
    attr.rendermode = SNDRENDER_MAINCPU;
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    // The engine object sets the volume every frame.
    opts.vol = 0;
    Critical lock;
    mSndHandle = SNDPKTPLAY_start(mPacketHandle, &format, &attr, &opts);
    if (mSndHandle >= 0) {
        std::memset(mPacketData[0], 0, sizeof(short) * static_cast<size_t>(mPacketSize));
        std::memset(mPacketData[1], 0, sizeof(short) * static_cast<size_t>(mPacketSize));
        // Set before the first submit: a release that finds a rate of 0 refills nothing, and with
        // no buffer going back the sound would run dry.
        mSampleRate.store(mSynthData->GetSampleRate());
        Submit(mPacketData[0], mPacketSize);
        Submit(mPacketData[1], mPacketSize);
    } else {
        // A player that never started is not left holding its slot.
        SNDPKTPLAY_destroy(mPacketHandle);
        mPacketHandle = -1;
    }
    return mSndHandle;
}

int SlivraSynthesis::UpdateFrequency(float frequency, float glideMs) {
    const int target = mSynthData ? mSynthData->FrequencyToSample(frequency) : 0;
    const float packets = std::floor(glideMs / 11.0f);
    // Whole packets of 11 ms plus one: a glide of 50 ms takes 4 + 1 = 5 packets. Zero, negative or
    // NaN times give 1, so the next packet covers the whole distance; the cap keeps the cast
    // within int.
    const int countdown = packets > 0.0f ? (packets < 1000.0f ? static_cast<int>(packets) : 1000) + 1 : 1;
    Critical lock;
    mTargetPos.store(target);
    mPacketCountdown.store(countdown);
    return 1;
}

float SlivraSynthesis::GetCurrentPitch() const {
    const int rate = mSampleRate.load();
    if (rate == 0 || !mSynthData)
        return 0.0f;
    const float period = mSynthData->CyclePeriod(mCurrentCycle.load() + 0.5f);
    // Cycles per second: a period of 441 samples at 44100 Hz gives 100.
    return period > 0.0f ? static_cast<float>(rate) / period : 0.0f;
}

int SlivraSynthesis::StopSynthesis() {
    if (mPacketHandle < 0 || mSampleRate.load() == 0)
        return -1;
    {
        Critical lock;
        // A release the stop runs sees a stopped synthesizer and refills nothing.
        mSampleRate.store(0);
        SNDPKTPLAY_stop(mPacketHandle);
    }
    SNDPKTPLAY_destroy(mPacketHandle);
    mSndHandle = mPacketHandle = -1;
    return 0;
}

void SlivraSynthesis::PacketReleaseCallback(void *packetBuffer, void *self) {
    if (self)
        static_cast<SlivraSynthesis *>(self)->HandlePacketRelease(static_cast<short *>(packetBuffer));
}

// The recording has one channel; in stereo both channels point to the same buffer.
void SlivraSynthesis::Submit(short *buffer, int samples) {
    SNDPACKET packet{};
    packet.numframes = static_cast<uint32_t>(samples);
    packet.psamples[0] = buffer;
    if (mStereo)
        packet.psamples[1] = buffer;
    SNDPKTPLAY_submit(mPacketHandle, &packet);
}

// Fills one packet in three steps: decide on a jump, copy samples with a crossfade if there is
// one, then advance the glide. Playback runs at the recording's own rate, so pitch changes only
// through where it reads.
void SlivraSynthesis::HandlePacketRelease(short *buffer) {
    SlivraSynthData *d = mSynthData;
    if (!d || mSampleRate.load() == 0 || mPacketSize < 1 ||
        (buffer != mPacketData[0] && buffer != mPacketData[1]))
        return;
    const int target = mTargetPos.load();
    int countdown = mPacketCountdown.load();
    if (countdown < 1)
        countdown = 1;
    const float packet = static_cast<float>(mPacketSize);
    const float current = d->SampleToCycle(mCurrentPos);
    mCurrentCycle.store(current);
    // Divides the distance still to go by the packets still to go, so rounding in mCurrentPos does
    // not add up and the last packet lands on the target.
    const float step = static_cast<float>(target - mCurrentPos) / static_cast<float>(countdown);

    // Whether, where and by how many cycles to jump in this packet.
    int jump = 0;
    float fraction = 1.0f;
    // Until mNoJumpRemaining has been played no jump may start; if that outlasts this packet, it
    // plays straight through.
    if (mNoJumpRemaining < mPacketSize) {
        const float playCycle = d->SampleToCycle(mPlaybackPos);
        const float playPeriod = d->CyclePeriod(playCycle), wantPeriod = d->CyclePeriod(current);
        if (playPeriod > 0.0f && wantPeriod > 0.0f) {
            const float played = packet / playPeriod;
            const float wanted = step / wantPeriod;
            const float drift = wanted - played;
            const float d0 = current - playCycle;
            const float f = static_cast<float>(mNoJumpRemaining) / packet;
            const float early = d0 + drift * f, end = d0 + drift;
            // Distances are in cycles, wanted minus played; different floors mean a whole number
            // is crossed in this packet. With a still target, a period of 194 and a packet of 485,
            // drift is -2.5. Starting from d0 = -2.5 with no wait left, early is -2.5 and end is
            // -5, so it jumps back 3 cycles at fraction 0.2, sample 97.
            if (std::floor(early) != std::floor(end)) {
                jump = static_cast<int>(early < end ? std::ceil(early) : std::floor(early));
                // Differing floors imply that drift is not zero, so this division is defined.
                fraction = (static_cast<float>(jump) - d0) / drift;
            } else if (std::ceil(std::fabs(drift) * 0.99999994f) < std::fabs(early)) {
                // No crossing, but already further off than this packet's drift explains, as after
                // a sudden new target: early = 3.4 with drift 0.2 jumps 3 cycles at the first
                // allowed moment.
                jump = static_cast<int>(std::trunc(early));
                fraction = f;
            }
            if (jump == 0)
                fraction = 1.0f;
        }
    }
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;

    // A range past the recording is refused and that part of the buffer
    // keeps what it held.
    const int head = Round(fraction * packet);
    d->GetSamples(mPlaybackPos, head, buffer);
    mNoJumpRemaining = mNoJumpRemaining - head > 0 ? mNoJumpRemaining - head : 0;
    mPlaybackPos += head;
    int length = mPacketSize;
    if (jump != 0) {
        short *old = buffer + head;
        d->GetSamples(mPlaybackPos, mOverlapSize, old);
        // Adding a whole number of cycles keeps the fraction within the cycle, so the new place
        // has the same phase as the old.
        const int to = d->CycleToSample(d->SampleToCycle(mPlaybackPos) + static_cast<float>(jump));
        short fresh[kMaxOverlap];
        // Starts as a copy of the old samples, so if the read at the new place is refused, the
        // crossfade blends the sound with itself.
        std::memcpy(fresh, old, sizeof(short) * static_cast<size_t>(mOverlapSize));
        d->GetSamples(to, mOverlapSize, fresh);
        for (int k = 0; k < mOverlapSize; ++k) {
            const float a = old[k], b = fresh[k];
            old[k] = static_cast<short>(
                Round(a + (static_cast<float>(k) / static_cast<float>(mOverlapSize)) * (b - a)));
        }
        mPlaybackPos = to + mOverlapSize;
        // The wait restarts at the crossfade's first sample, so its length is already taken off.
        mNoJumpRemaining = mNoJumpSize - mOverlapSize;
        const int have = head + mOverlapSize;
        if (have < mPacketSize) {
            const int rest = mPacketSize - have;
            d->GetSamples(mPlaybackPos, rest, buffer + have);
            mPlaybackPos += rest;
            mNoJumpRemaining = mNoJumpRemaining - rest > 0 ? mNoJumpRemaining - rest : 0;
        }
        // A jump near the end makes a longer packet: head 480 plus overlap 22 submits 502 samples
        // instead of 485.
        length = have > mPacketSize ? have : mPacketSize;
    }
    mCurrentPos = Round(static_cast<float>(mCurrentPos) + step);
    // The main thread may set a new glide meanwhile: only a count still
    // the one read is lowered.
    int c = mPacketCountdown.load();
    while (c >= 2 && !mPacketCountdown.compare_exchange_weak(c, c - 1)) {
    }
    Critical lock;
    Submit(buffer, length);
}
