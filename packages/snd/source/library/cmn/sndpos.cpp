// Voice positioning: the speaker layout, the azimuth-to-speaker gain
// tables, a voice's balances, and the phase rule of the matrix-surround
// output.

#include "snd/source/library/ps2/snddrv.hpp"

#include <cmath>
#include <cstring>

// One 256-entry gain table per output, all inside the single block that sndaztospkr_buf owns.
// SNDI_spkrconfig must set the speaker angles before SNDI_precalcaztospkrvol turns them into
// tables. SNDI_aztospkrvol then looks gains up for Snd::Hal::SetPan, which SND3dpos calls for the
// voices it moves.
uint8_t *sndaztospkr[6];
uint8_t *sndaztospkr_buf = nullptr;

namespace Snd {
// Speaker angles in degrees. They must rise with the index, as the table builder looks for
// neighbouring pairs.
float gSpeakerPositions[5];
FoldDownTarget gFoldDownTarget = FOLDDOWNTARGET_STEREO;
} // namespace Snd

namespace {

constexpr float kPi = 3.14159265358979323846f;

bool SurroundModes() {
    const SNDSYSSET &s = sndgs.sso.set;
    for (int i = 0; i < s.numrendermodes && i < 6; ++i)
        if (s.rendermode[i] & SNDRENDER_SURROUND)
            return true;
    return false;
}

uint8_t Round255(float g) {
    // Halves away from zero; gains are never negative.
    const float v = g * 255.0f + 0.5f;
    // 0.7071 becomes 180.8 and is cut to 180. The clamp catches small overshoots of the sine and
    // cosine series.
    return static_cast<uint8_t>(v < 0.0f ? 0 : v > 255.0f ? 255 : static_cast<int>(v));
}

} // namespace

void SNDI_spkrconfig() {
    const int channels = Snd::gTotalOutputChannels;
    for (const SNDSPKRLAYOUT &l : sndspkrlayouts) {
        if (l.channels != channels)
            continue;
        Snd::gFoldDownTarget = static_cast<Snd::FoldDownTarget>(l.target);
        for (int k = 0; k < l.numspeakers; ++k)
            Snd::gSpeakerPositions[k] = l.azimuth[k];
        // Two outputs with a surround render mode take the quad target and their own two angles in
        // place of the layout's.
        if (channels == 2 && SurroundModes()) {
            Snd::gFoldDownTarget = Snd::FOLDDOWNTARGET_QUAD;
            Snd::gSpeakerPositions[0] = sndspkrsurround[0];
            Snd::gSpeakerPositions[1] = sndspkrsurround[1];
        }
    }
    // Rows are indexed by channel count less one. The mono row is not written here.
    uint16_t(&rows)[6][6] = sndgs.srcchancfg3d;
    const SNDSYSSET &s = sndgs.sso.set;
    const uint16_t *stereo = s.outputchannels == 2 ? SNDSRCCHAN_STEREO_TWO : SNDSRCCHAN_STEREO_OTHER;
    rows[1][0] = stereo[0];
    rows[1][1] = stereo[1];
    for (int c = 0; c < 3; ++c)
        rows[2][c] = s.virtualspkrcfg3d[2][SNDSRCCHAN_THREE_FROM[c]];
    for (int c = 0; c < 4; ++c)
        rows[3][c] = SNDSRCCHAN_ROW3[c];
    for (int c = 0; c < 5; ++c)
        rows[4][c] = SNDSRCCHAN_ROW4[c];
    for (int c = 0; c < 6; ++c)
        rows[5][c] = SNDSRCCHAN_ROW5[c];
}

// Maps x from b..a onto 0..90 degrees and takes sine and cosine, so the squares of the two gains
// add up to 1. At x = a the first gain is 1 and the second 0. a and b must differ, since their
// difference is the divisor.
void SNDI_equalpower(SNDGAINPAIR *pair, float a, float b, float x) {
    const float toRadians = kPi / 180.0f;
    const float ar = a * toRadians, br = b * toRadians, xr = x * toRadians;
    const float theta = (xr - br) / (ar - br) * (kPi * 0.5f);
    pair->first = SNDI_sin(theta);
    pair->second = SNDI_cos(theta);
}

int SNDI_precalcaztospkrvol() {
    const int n = sndgs.sso.set.outputchannels;
    if (n < 1 || n > 6)
        return -8;
    SNDSYS_entercritical();
    sndaztospkr_buf = static_cast<uint8_t *>(SNDMEMI_allocz(n * 256));
    SNDSYS_leavecritical();
    if (!sndaztospkr_buf)
        return -6;
    // Each angle writes just the two speakers around it, so the rest must already be zero.
    std::memset(sndaztospkr_buf, 0, static_cast<size_t>(n) * 256);
    // Outputs that do not exist get null, which SNDI_aztospkrvol reads as silence.
    for (int k = 0; k < 6; ++k)
        sndaztospkr[k] = k < n ? sndaztospkr_buf + 256 * k : nullptr;
    const float *A = Snd::gSpeakerPositions;
    auto feed = [&](int i, int p, int q, float a, float b, float x) {
        SNDGAINPAIR pair;
        SNDI_equalpower(&pair, a, b, x);
        sndaztospkr[p][i] = Round255(pair.first);
        sndaztospkr[q][i] = Round255(pair.second);
    };
    for (int i = 0; i < 256; ++i) {
        // Entry i stands for i/256 of a turn, so entry 64 is 90 degrees.
        const float angle = static_cast<float>(i) * 360.0f / 256.0f;
        if (n == 1) {
            sndaztospkr[0][i] = 127;
            continue;
        }
        if (angle <= A[0]) {
            if (n >= 5)
                feed(i, 0, 1, A[0], A[1], angle);
            else
                feed(i, 0, n - 1, A[0], A[n - 1] - 360.0f, angle);
        } else if (angle >= A[n - 1]) {
            // Past the last speaker the pair spans the zero point, so that speaker and the angle
            // both drop by 360. With speakers at 45 and 315, angle 350 becomes -10 between -45 and
            // 45. The gains are sin 35° and cos 35°, stored as 146 and 209.
            feed(i, 0, n - 1, A[0], A[n - 1] - 360.0f, angle - 360.0f);
        } else {
            // An angle exactly on an inner speaker matches two pairs. Both give that speaker full
            // gain, so the order does not matter.
            for (int k = 0; k + 1 < n; ++k)
                if (A[k] <= angle && angle <= A[k + 1])
                    feed(i, k, k + 1, A[k], A[k + 1], angle);
        }
    }
    return 0;
}

void SNDI_freespkrtable() {
    SNDSYS_entercritical();
    SNDMEMI_free(sndaztospkr_buf);
    sndaztospkr_buf = nullptr;
    // Without this the lookup would read freed memory; with null it gives zero gains.
    for (uint8_t *&t : sndaztospkr)
        t = nullptr;
    SNDSYS_leavecritical();
}

// A full turn is 65536 and the high byte picks the entry: 16384 reads entry 64. gains needs room
// for six values with the 5.1 target, whose sixth output gets nothing here.
void SNDI_aztospkrvol(uint16_t azimuth, float *gains) {
    const int n = sndgs.sso.set.outputchannels;
    for (int k = 0; k < n && k < 6; ++k)
        gains[k] = sndaztospkr[k] ? static_cast<float>(sndaztospkr[k][azimuth >> 8]) / 255.0f : 0.0f;
    if (Snd::gFoldDownTarget == Snd::FOLDDOWNTARGET_5POINT1)
        gains[5] = 0.0f;
}

// Gives the two gains signs so that frontal sounds end in phase and others in opposite phase. The
// previous signs are kept and at most one side is flipped, and that only when the old phase does
// not suit the direction.
int SNDI_dolby(uint16_t azimuth, float *left, float *right, int prevleft, int prevright) {
    const int pl = prevleft, pr = prevright;
    int q;
    if ((pl >= 0 && pr >= 0) || (pl < 0 && pr < 0)) {
        // For two negative values the lower one has the larger size, so the comparison turns
        // round.
        const bool leftDominates = pl >= 0 ? pl >= pr : pl < pr;
        q = leftDominates ? 1 : 2;
    } else {
        q = std::abs(pr) >= std::abs(pl) ? 3 : 4;
    }
    enum { NONE, RIGHT, LEFT } flip = NONE;
    // Front means within 8192, an eighth of a turn, to either side of zero.
    const bool front = azimuth <= 8192 || azimuth >= 57344;
    const bool leftSmaller = *left < *right;
    if (front) {
        // The left flips if it is the smaller now and was not the larger before; otherwise the
        // right does. Previous 100 and -200 with gains 0.2 and 0.6 in front flip the left, giving
        // -0.2 and -0.6.
        if (q == 3 || q == 4)
            flip = leftSmaller && q == 3 ? LEFT : RIGHT;
    } else {
        if (q == 1 || q == 2)
            flip = leftSmaller && q == 2 ? LEFT : RIGHT;
    }
    if (pl < 0)
        *left = -*left;
    if (pr < 0)
        *right = -*right;
    if (flip == RIGHT)
        *right = -*right;
    else if (flip == LEFT)
        *left = -*left;
    return 2;
}

void Snd::Hal::SetPan(int voice) {
    CHANPUB &c = sndgs.chan[voice];
    SNDDRVVOICE &d = snddrv.voice[voice];
    const bool hardware = SNDDRVI_ishardware(c);
    if (c.isLfe) {
        for (float &b : d.balances)
            b = 0.0f;
        if (gFoldDownTarget == FOLDDOWNTARGET_5POINT1)
            d.balances[5] = 1.0f;
    } else if (gFoldDownTarget == FOLDDOWNTARGET_5POINT1 && hardware &&
               (c.azimuth < 8192 || c.azimuth > 57344)) {
        // The sound processor cannot feed the centre: a frontal sound goes
        // to the front pair.
        float gains[6] = {};
        // Half a turn moves the frontal angle behind the listener, where the table blends speakers
        // 2 and 3 without the centre. Their gains then go to outputs 4 and 1.
        SNDI_aztospkrvol(static_cast<uint16_t>(c.azimuth - 32768), gains);
        d.balances[4] = gains[2];
        d.balances[1] = gains[3];
        d.balances[0] = d.balances[2] = d.balances[3] = 0.0f;
    } else {
        SNDI_aztospkrvol(c.azimuth, d.balances);
    }
    if (gFoldDownTarget == FOLDDOWNTARGET_MONO && hardware)
        d.balances[1] = d.balances[0];
    if (c.rendermode & SNDRENDER_SURROUND) {
        SNDI_dolby(c.azimuth, &d.balances[1], &d.balances[0], d.prevlvol, d.prevrvol);
        // Stored with their signs, which the next call needs to carry the phase on.
        d.prevlvol = static_cast<int16_t>(d.balances[1] * 32767.0f);
        d.prevrvol = static_cast<int16_t>(d.balances[0] * 32767.0f);
    }
    SetVol(voice);
}

// Moves the voices of the handle that carry a single channel; multichannel sets keep their layout.
// Returns the master voice, or the negative code for a handle that is not found.
int SND3dpos(int handle, int azimuth, int elevation) {
    const int master = SNDVOICEI_get(handle);
    if (master < 0)
        return master;
    if (elevation < -16384)
        elevation = -16384;
    if (elevation > 16383)
        elevation = 16383;
    int iter = -1;
    while (iSNDpatchkey(master, &iter)) {
        CHANPUB &c = sndgs.chan[iter];
        if (c.numchan != 1)
            continue;
        c.elevation = static_cast<int16_t>(elevation);
        // The sum wraps at a full turn. A mono target has no direction, so the azimuth is fixed at
        // 0.
        c.azimuth = Snd::gFoldDownTarget == Snd::FOLDDOWNTARGET_MONO
                        ? 0
                        : static_cast<uint16_t>(c.builtinazimuth + azimuth + c.azimuthOffsets[0]);
        Snd::Hal::SetPan(iter);
    }
    return master;
}

// Pan is held to 0..127, the indices used in the table.
uint16_t SNDI_pantoazimuth(int pan) {
    if (pan < 0)
        pan = 0;
    if (pan > 127)
        pan = 127;
    return sndpantoazimuthtab[pan];
}
