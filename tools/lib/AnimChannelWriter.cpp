/*
 * Turns animation channels into the binary records of a bank, and those records into C source.
 * ReadDescription parses text into Channel values and runs CheckChannel on each; Write then picks
 * the encoder by type, and WriteBlobC prints the encoded bytes as a C struct with real pointers.
 * The encoders index frames without checking counts, so a channel must pass CheckChannel first.
 * They write the data a record points at before the record and return the record's own offset,
 * which is seldom the start of what they wrote. The delta encoders code each step against the
 * value decoded so far, so rounding errors do not add up.
 */
#include "tools/lib/AnimChannelWriter.hpp"

#include "tools/lib/ElfObjectWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace AnimChannel {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Appends the bytes in the host's order, so the result is little-endian only on a little-endian
// host.
void Put32(std::vector<uint8_t> &v, uint32_t x) {
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&x);
    v.insert(v.end(), b, b + 4);
}
void PutFloat(std::vector<uint8_t> &v, float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    Put32(v, x);
}

long Clamp(long v, long lo, long hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The codes of one dof. The range field is the size of a single level, not the whole span, and q
// has one entry per step between frames, so one fewer than the frames. A step decodes as q * range
// + min.
struct DofQuant {
    float min, range;
    std::vector<unsigned int> q;
};

// Quantises one dof's frames with the rounding fed back; the decoded sum
// uses the decoder's own arithmetic.
DofQuant Quantise(const std::vector<float> &v, unsigned int levels) {
    DofQuant out{0.0f, 0.0f, {}};
    // With fewer than two frames there is no step to code, so min and range stay 0 and q stays
    // empty.
    if (v.size() < 2)
        return out;
    // Finds the smallest and largest step between neighbouring source frames. For frames 0, 1, 3
    // the steps are 1 and 2, so with 15 levels one level is worth 1/15.
    float lo = v[1] - v[0], hi = lo;
    for (size_t f = 1; f + 1 < v.size(); ++f) {
        lo = std::min(lo, v[f + 1] - v[f]);
        hi = std::max(hi, v[f + 1] - v[f]);
    }
    // Eight attempts at most. If the last one is still too coarse its result is kept as it is, so
    // the caller always gets a full set of codes.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const float range = (hi - lo) / static_cast<float>(levels);
        out = {lo, range, {}};
        float r = v[0], worst = 0.0f;
        for (size_t f = 0; f + 1 < v.size(); ++f) {
            // The step is measured from the decoded value r, not from the previous source frame.
            // If r is 0.02 too low after one frame, the next target is 0.02 larger and makes up
            // for it.
            const float target = v[f + 1] - r;
            // When every step is equal the range is 0. Code 0 then stands for the step lo itself,
            // and the division is avoided.
            long q = range > 0.0f ? std::lround((target - lo) / range) : 0;
            q = Clamp(q, 0L, static_cast<long>(levels));
            out.q.push_back(static_cast<unsigned int>(q));
            r = r + (static_cast<float>(q) * range + lo);
            worst = std::max(worst, std::fabs(r - v[f + 1]));
        }
        // A step the range could not reach: widen it and try again.
        if (worst <= range * 0.5f + 1e-6f * std::max(1.0f, std::fabs(hi)))
            break;
        // One level more on each side gives the largest steps room for the error they have to
        // correct. The span goes from levels to levels + 2 old steps, so at 15 levels each new
        // step is 17/15 of the old one.
        lo -= range;
        hi += range;
    }
    return out;
}

const std::map<std::string, uint16_t> &Kinds() {
    // The names are the type words a description's "channel" line may use. A type missing from
    // this table cannot be described in text and is also refused by CheckChannel.
    static const std::map<std::string, uint16_t> kinds = {
        {"deltalerp", DeltaLerp},   {"deltaquat", DeltaQuat},       {"keylerp", KeyLerp},
        {"keyquat", KeyQuat},       {"statelessq", StatelessQ},     {"statelessf3", StatelessF3},
        {"deltaqfast", DeltaQFast}, {"deltasingleq", DeltaSingleQ}, {"deltaq", DeltaQ},
        {"deltaf1", DeltaF1},       {"deltaf3", DeltaF3},           {"rawpose", RawPose},
        {"rawevent", RawEvent},     {"rawlinear", RawLinear}};
    return kinds;
}

// Looks the table up backwards. CheckChannel uses the null result as its test for an unknown type.
const char *TypeName(uint16_t type) {
    for (const auto &k : Kinds())
        if (k.second == type)
            return k.first.c_str();
    return nullptr;
}

bool Keyed(uint16_t type) {
    return type == KeyLerp || type == KeyQuat;
}

// This compares type numbers, so a type numbered between the two ends counts as a delta channel
// and has its bits checked. Keep that in mind when the numbering changes.
bool DeltaChannel(uint16_t type) {
    return type >= DeltaLerp && type <= KeyQuat;
}

// Values per entry of a frame.
int Width(uint16_t type) {
    // The default of 1 covers types with one number per entry, such as DeltaSingleQ with one angle
    // per bone and RawLinear with one float per place.
    switch (type) {
    case DeltaQuat:
    case KeyQuat:
    case StatelessQ:
    case DeltaQFast:
    case DeltaQ:
        return 4;
    case DeltaF3:
    case StatelessF3:
        return 3;
    default:
        return 1;
    }
}

// Either way one pointer word is written, so the fields after it keep their offsets. Callers judge
// presence from the source data and not from the offset.
uint32_t PutOptionalPointer(ElfObject::Writer &w, uint32_t target, bool present) {
    return present ? w.PutPointer(target) : w.PutNull();
}

// Key times, on a 4-byte boundary; 0 when there are none.
uint32_t WriteTimes(ElfObject::Writer &w, const std::vector<uint16_t> &times) {
    if (times.empty())
        return 0;
    // Aligning has to come before the offset is taken, or the pointer would land on the padding.
    w.Align(4);
    const uint32_t at = w.Size();
    for (uint16_t t : times)
        w.Put16(t);
    return at;
}

// Returns an aligned offset even for an empty list. A caller that wants a null pointer in that
// case has to test the list itself.
uint32_t WriteBytes(ElfObject::Writer &w, const std::vector<uint8_t> &bytes) {
    w.Align(4);
    const uint32_t at = w.Size();
    if (!bytes.empty())
        w.PutBytes(bytes.data(), bytes.size());
    return at;
}

// Writes a 12-byte record that ends in the rate. A rate of 0 means none: nothing is written, and
// the caller puts a null pointer instead.
uint32_t WriteFps(ElfObject::Writer &w, int fps) {
    if (!fps)
        return 0;
    w.Align(4);
    const uint32_t at = w.Put32(1);
    w.Put16(1);
    w.Put16(1);
    w.Put32(static_cast<uint32_t>(fps));
    return at;
}

// ---- delta and key channels ----

uint32_t WriteDeltaChannel(ElfObject::Writer &w, const Channel &c) {
    // The encoded data and key times go out first because the record needs their offsets. The key
    // types carry one more pointer, which moves the frame count from byte 8 to byte 12 of the
    // record. The places follow the count, and an odd number of halfwords is padded at the end.
    const std::vector<uint8_t> data = EncodeDelta(c.values, c.bits);
    const uint32_t dataAt = WriteBytes(w, data);
    const uint32_t timesAt = Keyed(c.type) ? WriteTimes(w, c.keyTimes) : 0;
    w.Align(4);
    const uint32_t at = w.Put16(c.type);
    w.Put16(c.checkSum);
    w.PutPointer(dataAt);
    if (Keyed(c.type))
        w.PutPointer(timesAt);
    w.Put16(static_cast<uint16_t>(c.values.size()));
    for (uint16_t p : c.places)
        w.Put16(p);
    w.Align(4);
    return at;
}

// ---- stateless channels ----

uint32_t WriteStatelessQ(ElfObject::Writer &w, const Channel &c) {
    const uint32_t fps = WriteFps(w, c.fps);
    const uint32_t times = WriteTimes(w, c.keyTimes);
    // Varying and constant bones share one array, varying first. The two byte counts in the record
    // tell where the split lies.
    std::vector<uint8_t> bones = c.bones;
    bones.insert(bones.end(), c.constBones.begin(), c.constBones.end());
    const uint32_t bonesAt = WriteBytes(w, bones);
    w.Align(4);
    for (int i = 0; i < 24; ++i) // the bank's evaluator
        w.Put8(0);
    // The zeroed bytes sit directly in front of the record, and 24 is a multiple of 4, so the
    // record still starts aligned. The offset returned is that of the type field, not of the
    // zeros.
    const uint32_t at = w.Put16(StatelessQ);
    w.Put16(c.checkSum);
    PutOptionalPointer(w, fps, c.fps != 0);
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    PutOptionalPointer(w, bonesAt, !bones.empty());
    // linkedF3 is the offset of something already written to the same writer, with 0 for none.
    // ReadDescription does not set it, so only callers that fill a Channel in code get a link.
    PutOptionalPointer(w, c.linkedF3, c.linkedF3 != 0);
    w.Put16(static_cast<uint16_t>(c.values.size()));
    w.Put8(static_cast<uint8_t>(c.bones.size()));
    w.Put8(static_cast<uint8_t>(c.constBones.size()));
    // Everything from here is packed to 16 bits: first all varying bones key by key, then the
    // constant rotations, in the same order as the shared bone array.
    for (const std::vector<float> &key : c.values)
        for (float v : key)
            w.Put16(PackFloat(v));
    for (const std::vector<float> &q : c.constValues)
        for (float v : q)
            w.Put16(PackFloat(v));
    w.Align(4);
    return at;
}

uint32_t WriteStatelessF3(ElfObject::Writer &w, const Channel &c) {
    const size_t B = c.places.size();
    const uint32_t fps = WriteFps(w, c.fps);
    const uint32_t times = WriteTimes(w, c.keyTimes);
    // As with the rotations, varying places come first and constant places after them in one
    // array, and the record holds both counts.
    std::vector<uint16_t> places = c.places;
    places.insert(places.end(), c.constPlaces.begin(), c.constPlaces.end());
    w.Align(4);
    const uint32_t placesAt = w.Size();
    for (uint16_t p : places)
        w.Put16(p);
    w.Align(4);
    for (int i = 0; i < 24; ++i)
        w.Put8(0);
    const uint32_t at = w.Put16(StatelessF3);
    w.Put16(c.checkSum);
    PutOptionalPointer(w, fps, c.fps != 0);
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    PutOptionalPointer(w, placesAt, !places.empty());
    w.Put16(static_cast<uint16_t>(c.values.size()));
    w.Put8(static_cast<uint8_t>(B));
    w.Put8(static_cast<uint8_t>(c.constPlaces.size()));
    w.Put32(0);
    // Each component's step: its largest magnitude over 32767 keys' worth.
    std::vector<float> range(3 * B, 0.0f);
    // The step is chosen so that the component's largest magnitude maps to 32767. If that is 2.0,
    // the step is 2 / 32767 and a key of -2.0 is stored as -32767. A component that is 0 in every
    // key gets step 0 and code 0.
    for (const std::vector<float> &key : c.values)
        for (size_t i = 0; i < 3 * B; ++i)
            range[i] = std::max(range[i], std::fabs(key[i]) / 32767.0f);
    // Each vector takes 32 bytes here: four zero floats, then its three steps and a zero that
    // fills the fourth place.
    for (size_t v = 0; v < B; ++v) {
        for (int k = 0; k < 4; ++k)
            w.PutFloat(0.0f);
        for (int k = 0; k < 4; ++k)
            w.PutFloat(k < 3 ? range[3 * v + k] : 0.0f);
    }
    for (const std::vector<float> &key : c.values)
        for (size_t i = 0; i < 3 * B; ++i)
            w.Put16(static_cast<uint16_t>(static_cast<int16_t>(
                range[i] > 0.0f ? Clamp(std::lround(key[i] / range[i]), -32767, 32767) : 0)));
    // Each vector of a key takes three halfwords, so the keys can end off a 4-byte boundary: one
    // vector and one key make 6 bytes. The constants that follow are full floats, hence the
    // padding.
    w.Align(4);
    for (const std::vector<float> &v : c.constValues)
        for (int k = 0; k < 3; ++k)
            w.PutFloat(v[static_cast<size_t>(k)]);
    return at;
}

// ---- fast delta quaternions ----

uint32_t WriteDeltaQFast(ElfObject::Writer &w, const Channel &c) {
    const size_t B = c.bones.size(), K = c.values.size(), C = c.constBones.size();
    // Keys are grouped in bins of L = 2 ^ binPower. The first key of a bin is stored whole at 6
    // bytes a bone, each later one as a delta at 3 bytes a bone. Bin power 4 gives 6 + 15 * 3 = 51
    // bytes a bone.
    const unsigned int L = 1u << c.binPower;
    const float k2Over65535 = 2.0f / 65535.0f, k2Over4095 = 2.0f / 4095.0f;
    // Maps -1..1 onto 0..4095 and clamps what lies outside. 0 falls between two codes, becomes
    // 2048, and decodes as about 0.00024.
    auto physicalOf = [&](float v) {
        return static_cast<unsigned int>(Clamp(std::lround((v + 1.0f) * 4095.0f / 2.0f), 0, 4095));
    };
    auto decodePhysical = [&](unsigned int q) { return static_cast<float>(q) * k2Over4095 - 1.0f; };
    // Per bone and component, the range of the deltas a key to the next.
    std::vector<float> lo(4 * B, 0.0f), hi(4 * B, 0.0f);
    for (size_t b = 0; b < B; ++b)
        for (int comp = 0; comp < 4; ++comp) {
            bool first = true;
            for (size_t k = 1; k < K; ++k) {
                // The first key of a bin is stored whole, so no delta ever leads to it. Counting
                // that jump would widen the range and waste precision on a step that is not coded.
                if (k % L == 0)
                    continue;
                const float d = c.values[k][4 * b + comp] - c.values[k - 1][4 * b + comp];
                lo[4 * b + comp] = first ? d : std::min(lo[4 * b + comp], d);
                hi[4 * b + comp] = first ? d : std::max(hi[4 * b + comp], d);
                first = false;
            }
            // The physical rounding and a step either way to feed back into.
            lo[4 * b + comp] -= 2.0f * k2Over4095;
            hi[4 * b + comp] += 2.0f * k2Over4095;
        }
    std::vector<uint16_t> qMin(4 * B), qRange(4 * B);
    std::vector<float> dMin(4 * B), dRange(4 * B);
    // Both ends are rounded outwards, so that the stored range still covers the real one. For lo =
    // -0.1 the floor of 29490.75 gives 29490, which decodes to about -0.100023. The range is then
    // measured from this decoded minimum, not from lo, so the top end is not lost. Minimums below
    // -1 are clamped.
    for (size_t i = 0; i < 4 * B; ++i) {
        qMin[i] = static_cast<uint16_t>(
            Clamp(static_cast<long>(std::floor((lo[i] + 1.0f) * 65535.0f / 2.0f)), 0, 65535));
        dMin[i] = static_cast<float>(qMin[i]) * k2Over65535 - 1.0f;
        qRange[i] = static_cast<uint16_t>(
            Clamp(static_cast<long>(std::ceil((hi[i] - dMin[i]) * 65535.0f / 2.0f)), 0, 65535));
        dRange[i] = static_cast<float>(qRange[i]) * k2Over65535;
    }
    std::vector<uint8_t> bins;
    for (size_t start = 0; start < K; start += L) {
        const size_t end = std::min(K, start + L);
        // The decoded state is rebuilt from the whole key at each bin start. Errors do not cross
        // from one bin to the next, and each bin can be decoded without those before it.
        std::vector<float> recon(4 * B);
        for (size_t b = 0; b < B; ++b) {
            unsigned int q[4];
            for (int comp = 0; comp < 4; ++comp) {
                q[comp] = physicalOf(c.values[start][4 * b + comp]);
                recon[4 * b + comp] = decodePhysical(q[comp]);
            }
            // Four 12-bit codes fill three halfwords. The first three take the upper 12 bits, and
            // the fourth is split over the low nibbles, highest part first: 0xABC puts A, B and C
            // into words 0, 1 and 2.
            const uint16_t words[3] = {static_cast<uint16_t>((q[0] << 4) | (q[3] >> 8)),
                                       static_cast<uint16_t>((q[1] << 4) | ((q[3] >> 4) & 0xF)),
                                       static_cast<uint16_t>((q[2] << 4) | (q[3] & 0xF))};
            const uint8_t *p = reinterpret_cast<const uint8_t *>(words);
            bins.insert(bins.end(), p, p + 6);
        }
        for (size_t k = start + 1; k < end; ++k)
            for (size_t b = 0; b < B; ++b) {
                unsigned int f[4];
                for (int comp = 0; comp < 4; ++comp) {
                    const size_t i = 4 * b + comp;
                    // The delta runs from the decoded previous key to the true current one, so the
                    // rounding error of the last key is part of what this code corrects. The code
                    // has 6 bits, 0 to 63.
                    const float target = c.values[k][i] - recon[i];
                    f[comp] = dRange[i] > 0.0f
                                  ? static_cast<unsigned int>(
                                        Clamp(std::lround((target - dMin[i]) / dRange[i] * 63.0f), 0, 63))
                                  : 0u;
                    // Advances by the step as coded, not as wanted. The formula has to stay the
                    // one used for decoding, or recon would drift away from what is played back.
                    recon[i] = recon[i] + ((static_cast<float>(f[comp]) / 63.0f) * dRange[i] + dMin[i]);
                }
                // Four 6-bit codes fill three bytes, the fourth split into 2-bit pieces from the
                // top down. A fourth code of 45 (binary 101101) leaves 2, 3 and 1 in the low bits.
                bins.push_back(static_cast<uint8_t>((f[0] << 2) | (f[3] >> 4)));
                bins.push_back(static_cast<uint8_t>((f[1] << 2) | ((f[3] >> 2) & 3)));
                bins.push_back(static_cast<uint8_t>((f[2] << 2) | (f[3] & 3)));
            }
        // A full bin is padded to an even size, so the next one starts on a halfword: 51 bytes
        // become 52. All full bins then have the same length, and a bin's offset is its number
        // times that length. A short last bin is left unpadded.
        if (end - start == L && bins.size() % 2)
            bins.push_back(0);
    }
    const uint32_t times = WriteTimes(w, c.keyTimes);
    const uint32_t bonesAt = WriteBytes(w, c.bones);
    w.Align(4);
    const uint32_t at = w.Put16(DeltaQFast);
    w.Put16(c.checkSum);
    w.Put16(static_cast<uint16_t>(K));
    w.Put8(static_cast<uint8_t>(B));
    w.Put8(static_cast<uint8_t>(C));
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    PutOptionalPointer(w, bonesAt, B > 0);
    w.Put8(static_cast<uint8_t>(c.binPower));
    w.Put8(0);
    // Sixteen bytes per bone: four minimums, then four ranges. They stand ahead of the bins, whose
    // deltas cannot be decoded without them.
    for (size_t b = 0; b < B; ++b) {
        for (int comp = 0; comp < 4; ++comp)
            w.Put16(qMin[4 * b + comp]);
        for (int comp = 0; comp < 4; ++comp)
            w.Put16(qRange[4 * b + comp]);
    }
    if (!bins.empty())
        w.PutBytes(bins.data(), bins.size());
    // Unlike the varying bones, which are reached by pointer, the constant bones lie in the record
    // itself after the bins. Their number, or a short last bin, can leave an odd offset, so it is
    // evened out before the halfwords.
    for (uint8_t bone : c.constBones)
        w.Put8(bone);
    w.Align(2);
    // Constants use the same 12-bit packing as the first key of a bin.
    for (const std::vector<float> &q : c.constValues) {
        unsigned int p[4];
        for (int comp = 0; comp < 4; ++comp)
            p[comp] = physicalOf(q[static_cast<size_t>(comp)]);
        w.Put16(static_cast<uint16_t>((p[0] << 4) | (p[3] >> 8)));
        w.Put16(static_cast<uint16_t>((p[1] << 4) | ((p[3] >> 4) & 0xF)));
        w.Put16(static_cast<uint16_t>((p[2] << 4) | (p[3] & 0xF)));
    }
    w.Align(4);
    return at;
}

// ---- single-axis delta quaternions ----

uint32_t WriteDeltaSingleQ(ElfObject::Writer &w, const Channel &c) {
    const size_t B = c.bones.size(), K = c.values.size();
    const unsigned int L = 1u << c.binPower;
    const float k2Over65535 = 2.0f / 65535.0f, k2Over255 = 2.0f / 255.0f;
    // Per key and bone the axis component and w of the varying rotation.
    auto component = [&](size_t k, size_t b, int which) {
        // Each value is one rotation angle in radians. Its quaternion needs only the sine and
        // cosine of half the angle; a quarter turn gives 0.7071 for both.
        const float h = c.values[k][b] / 2.0f;
        return which == 0 ? std::sin(h) : std::cos(h);
    };
    // A whole key here has only 8 bits per component, so one code is worth 2 / 255, about 0.0078.
    auto physicalOf = [&](float v) {
        return static_cast<unsigned int>(Clamp(std::lround((v + 1.0f) * 255.0f / 2.0f), 0, 255));
    };
    auto decodePhysical = [&](unsigned int q) { return static_cast<float>(q) * k2Over255 - 1.0f; };
    std::vector<uint16_t> qMin(2 * B), qRange(2 * B);
    std::vector<float> dMin(2 * B), dRange(2 * B);
    for (size_t b = 0; b < B; ++b)
        for (int which = 0; which < 2; ++which) {
            float lo = 0.0f, hi = 0.0f;
            bool first = true;
            for (size_t k = 1; k < K; ++k) {
                if (k % L == 0)
                    continue;
                const float d = component(k, b, which) - component(k - 1, b, which);
                lo = first ? d : std::min(lo, d);
                hi = first ? d : std::max(hi, d);
                first = false;
            }
            // Two whole-key steps of slack on each side, about 0.0157, leave room to correct the
            // coarse rounding of the bin's first key.
            lo -= 2.0f * k2Over255;
            hi += 2.0f * k2Over255;
            const size_t i = 2 * b + which;
            // Rounded outwards as in WriteDeltaQFast, with the range again measured from the
            // decoded minimum.
            qMin[i] = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::floor((lo + 1.0f) * 65535.0f / 2.0f)), 0, 65535));
            dMin[i] = static_cast<float>(qMin[i]) * k2Over65535 - 1.0f;
            qRange[i] = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::ceil((hi - dMin[i]) * 65535.0f / 2.0f)), 0, 65535));
            dRange[i] = static_cast<float>(qRange[i]) * k2Over65535;
        }
    std::vector<uint8_t> bins;
    for (size_t start = 0; start < K; start += L) {
        const size_t end = std::min(K, start + L);
        std::vector<float> recon(2 * B);
        for (size_t b = 0; b < B; ++b)
            for (int which = 0; which < 2; ++which) {
                // Bin starts take two bytes a bone, sine then cosine. Later keys take one byte a
                // bone, sine code in the high nibble and cosine code in the low one. With 3 bones
                // and bin power 4 a full bin is 3 * (2 + 15) = 51 bytes, padded to 52.
                const unsigned int q = physicalOf(component(start, b, which));
                bins.push_back(static_cast<uint8_t>(q));
                recon[2 * b + which] = decodePhysical(q);
            }
        for (size_t k = start + 1; k < end; ++k)
            for (size_t b = 0; b < B; ++b) {
                unsigned int f[2];
                for (int which = 0; which < 2; ++which) {
                    const size_t i = 2 * b + which;
                    const float target = component(k, b, which) - recon[i];
                    f[which] = dRange[i] > 0.0f
                                   ? static_cast<unsigned int>(
                                         Clamp(std::lround((target - dMin[i]) / dRange[i] * 15.0f), 0, 15))
                                   : 0u;
                    recon[i] = recon[i] + ((static_cast<float>(f[which]) / 15.0f) * dRange[i] + dMin[i]);
                }
                bins.push_back(static_cast<uint8_t>((f[0] << 4) | f[1]));
            }
        if (end - start == L && bins.size() % 2)
            bins.push_back(0);
    }
    const uint32_t times = WriteTimes(w, c.keyTimes);
    const uint32_t bonesAt = WriteBytes(w, c.bones);
    w.Align(4);
    const uint32_t at = w.Put16(DeltaSingleQ);
    w.Put16(c.checkSum);
    w.Put16(static_cast<uint16_t>(K));
    w.Put8(static_cast<uint8_t>(B));
    w.Put8(static_cast<uint8_t>(c.binPower));
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    PutOptionalPointer(w, bonesAt, B > 0);
    // Maps -pi..pi onto 0..65535. Larger angles are clamped, not wrapped, so 270 degrees is stored
    // as 180.
    auto angle16 = [&](float a) {
        return static_cast<uint16_t>(Clamp(std::lround((a + kPi) * 65535.0f / (2.0f * kPi)), 0, 65535));
    };
    // Fourteen bytes per bone. The fixed angles and axes run parallel to the bones by index; a
    // bone with no entry in them gets angles of 0 and axis 2, as happens when bones come from a
    // "bones" line and not from "axis" lines.
    for (size_t b = 0; b < B; ++b) {
        w.Put16(angle16(b < c.const0.size() ? c.const0[b] : 0.0f));
        w.Put16(angle16(b < c.const1.size() ? c.const1[b] : 0.0f));
        w.Put16(qMin[2 * b]);
        w.Put16(qMin[2 * b + 1]);
        w.Put16(qRange[2 * b]);
        w.Put16(qRange[2 * b + 1]);
        w.Put16(static_cast<uint16_t>(b < c.axes.size() ? c.axes[b] : 2));
    }
    if (!bins.empty())
        w.PutBytes(bins.data(), bins.size());
    w.Align(4);
    return at;
}

// ---- delta quaternions ----

uint32_t WriteDeltaQ(ElfObject::Writer &w, const Channel &c) {
    // Frames hold four floats per bone but only three are coded, with a sign bit for the fourth.
    // The size of the fourth is not stored and has to follow from unit length, so the input must
    // be unit quaternions. This is why frames are indexed by 4 * b and the coding tables by 3 * b.
    const size_t n = c.bones.size(), K = c.values.size(), C = c.constBones.size();
    const unsigned int L = 1u << c.binPower;
    const float k2Over32767 = 2.0f / 32767.0f, k2Over65535 = 2.0f / 65535.0f;
    // The first component gets 15 bits because its halfword also carries the sign bit; the other
    // two get all 16.
    auto physX = [&](float v) {
        return static_cast<unsigned int>(Clamp(std::lround((v + 1.0f) * 32767.0f / 2.0f), 0, 32767));
    };
    auto phys16 = [&](float v) {
        return static_cast<unsigned int>(Clamp(std::lround((v + 1.0f) * 65535.0f / 2.0f), 0, 65535));
    };
    std::vector<uint16_t> qMin(3 * n), qRange(3 * n);
    std::vector<float> dMin(3 * n), dRange(3 * n);
    for (size_t b = 0; b < n; ++b)
        for (int comp = 0; comp < 3; ++comp) {
            float lo = 0.0f, hi = 0.0f;
            bool first = true;
            for (size_t k = 1; k < K; ++k) {
                if (k % L == 0)
                    continue;
                const float d = c.values[k][4 * b + comp] - c.values[k - 1][4 * b + comp];
                lo = first ? d : std::min(lo, d);
                hi = first ? d : std::max(hi, d);
                first = false;
            }
            // The slack is two steps of the 15-bit grid, the coarser of the two, so it is enough
            // for all three components.
            lo -= 2.0f * k2Over32767;
            hi += 2.0f * k2Over32767;
            const size_t i = 3 * b + comp;
            qMin[i] = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::floor((lo + 1.0f) * 65535.0f / 2.0f)), 0, 65535));
            dMin[i] = static_cast<float>(qMin[i]) * k2Over65535 - 1.0f;
            qRange[i] = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::ceil((hi - dMin[i]) * 65535.0f / 2.0f)), 0, 65535));
            dRange[i] = static_cast<float>(qRange[i]) * k2Over65535;
        }
    // Packs one whole rotation into 6 bytes and, if recon is given, stores the values it decodes
    // to. Bin starts need those as the base of their deltas; constants have no deltas and pass
    // null. A first component of 1 becomes 65534, or 65535 when the fourth is negative.
    auto putPhysical = [&](std::vector<uint8_t> &out, const float *q, float *recon) {
        const unsigned int x = physX(q[0]), y = phys16(q[1]), z = phys16(q[2]);
        const uint16_t words[3] = {static_cast<uint16_t>((x << 1) | (q[3] < 0.0f ? 1u : 0u)),
                                   static_cast<uint16_t>(y), static_cast<uint16_t>(z)};
        const uint8_t *p = reinterpret_cast<const uint8_t *>(words);
        out.insert(out.end(), p, p + 6);
        if (recon) {
            recon[0] = static_cast<float>(x) * k2Over32767 - 1.0f;
            recon[1] = static_cast<float>(y) * k2Over65535 - 1.0f;
            recon[2] = static_cast<float>(z) * k2Over65535 - 1.0f;
        }
    };
    std::vector<uint8_t> bins;
    // A delta code for the first component stops at 127, since it shares its byte with the sign of
    // the fourth. The other two use a full byte.
    const float steps[3] = {127.0f, 255.0f, 255.0f};
    for (size_t start = 0; start < K; start += L) {
        const size_t end = std::min(K, start + L);
        std::vector<float> recon(3 * n);
        for (size_t b = 0; b < n; ++b)
            putPhysical(bins, &c.values[start][4 * b], &recon[3 * b]);
        for (size_t k = start + 1; k < end; ++k)
            for (size_t b = 0; b < n; ++b) {
                unsigned int f[3];
                for (int comp = 0; comp < 3; ++comp) {
                    const size_t i = 3 * b + comp;
                    const float target = c.values[k][4 * b + comp] - recon[i];
                    f[comp] = dRange[i] > 0.0f
                                  ? static_cast<unsigned int>(
                                        Clamp(std::lround((target - dMin[i]) / dRange[i] * steps[comp]), 0,
                                              static_cast<long>(steps[comp])))
                                  : 0u;
                    recon[i] = recon[i] +
                               (dMin[i] + dRange[i] * (static_cast<float>(f[comp]) * (1.0f / steps[comp])));
                }
                // The sign is stored afresh with each key, so it may change in the middle of a
                // bin.
                bins.push_back(static_cast<uint8_t>((f[0] << 1) | (c.values[k][4 * b + 3] < 0.0f ? 1u : 0u)));
                bins.push_back(static_cast<uint8_t>(f[1]));
                bins.push_back(static_cast<uint8_t>(f[2]));
            }
        // Same rule as in WriteDeltaQFast: only full bins are padded, and the bin size is the
        // same, 6 + 3 * (L - 1) bytes a bone before padding.
        if (end - start == L && bins.size() % 2)
            bins.push_back(0);
    }
    const uint32_t times = WriteTimes(w, c.keyTimes);
    const uint32_t bonesAt = WriteBytes(w, c.bones);
    w.Align(4);
    const uint32_t at = w.Put16(DeltaQ);
    w.Put16(c.checkSum);
    w.Put16(static_cast<uint16_t>(K));
    w.Put8(static_cast<uint8_t>(n));
    w.Put8(static_cast<uint8_t>(C));
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    PutOptionalPointer(w, bonesAt, n > 0);
    w.Put8(static_cast<uint8_t>(c.binPower));
    w.Put8(0);
    for (size_t b = 0; b < n; ++b) {
        for (int comp = 0; comp < 3; ++comp)
            w.Put16(qMin[3 * b + comp]);
        for (int comp = 0; comp < 3; ++comp)
            w.Put16(qRange[3 * b + comp]);
    }
    if (!bins.empty())
        w.PutBytes(bins.data(), bins.size());
    for (uint8_t bone : c.constBones)
        w.Put8(bone);
    w.Align(2);
    // Collected in a buffer first because putPhysical writes to a byte vector, not to the writer.
    // The alignment above it is needed since these are halfwords.
    std::vector<uint8_t> consts;
    for (const std::vector<float> &q : c.constValues)
        putPhysical(consts, q.data(), nullptr);
    if (!consts.empty())
        w.PutBytes(consts.data(), consts.size());
    w.Align(4);
    return at;
}

// ---- binned floats ----

uint32_t WriteDeltaF(ElfObject::Writer &w, const Channel &c) {
    // One encoder for both float types: C is 3 components an entry for DeltaF3 and 1 for DeltaF1.
    // All tables are flat and indexed by entry * C + component, as the frames are.
    const int C = c.type == DeltaF3 ? 3 : 1;
    const size_t n = c.places.size(), N = c.values.size(), consts = c.constPlaces.size();
    const unsigned int L = 1u << c.binPower;
    const float k = 1.0f / 65535.0f, j = 1.0f / 255.0f;
    // physMin and R are the lowest value and the span of the dof. The quant fields are the stored
    // form of the delta limits as fractions of R, and the delta fields are what those decode to.
    // deltaRange is the size of one code here, already divided by 255, unlike dRange in the
    // quaternion encoders.
    struct Info {
        float physMin, R;
        uint16_t quantMin, quantRange;
        float deltaMin, deltaRange;
    };
    std::vector<Info> info(n * C);
    for (size_t i = 0; i < n; ++i)
        for (int comp = 0; comp < C; ++comp) {
            const size_t d = i * C + comp;
            // Reads frame 0 without a test, which relies on CheckChannel refusing a channel with
            // no frames.
            float lo = c.values[0][d], hi = lo, dlo = 0.0f, dhi = 0.0f;
            bool first = true;
            for (size_t f = 0; f < N; ++f) {
                lo = std::min(lo, c.values[f][d]);
                hi = std::max(hi, c.values[f][d]);
                if (f > 0 && f % L != 0) {
                    const float delta = c.values[f][d] - c.values[f - 1][d];
                    dlo = first ? delta : std::min(dlo, delta);
                    dhi = first ? delta : std::max(dhi, delta);
                    first = false;
                }
            }
            Info &in = info[d];
            in.physMin = lo;
            in.R = hi - lo;
            // A dof that never changes would divide by R = 0 below. It is stored as its value
            // alone, with zero ranges, and all its codes come out as 0.
            if (in.R <= 0.0f) {
                in = {lo, 0.0f, 0, 0, 0.0f, 0.0f};
                continue;
            }
            dlo -= 2.0f * in.R * k;
            dhi += 2.0f * in.R * k;
            in.quantMin = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::floor((dlo / in.R + 1.0f) * 65535.0f / 2.0f)), 0, 65535));
            // The stored minimum runs from -R to R, so small motions keep their precision whatever
            // the unit. With R = 10 and dlo = -1 after the slack, the floor gives 29490, which
            // decodes to about -1.00023.
            in.deltaMin = ((static_cast<float>(in.quantMin) * k) * 2.0f) * in.R - in.R;
            in.quantRange = static_cast<uint16_t>(
                Clamp(static_cast<long>(std::ceil((dhi - in.deltaMin) / in.R * 65535.0f / 2.0f)), 0, 65535));
            in.deltaRange = ((static_cast<float>(in.quantRange) * k) * 2.0f) * in.R * j;
        }
    std::vector<uint8_t> bins;
    for (size_t start = 0; start < N; start += L) {
        const size_t end = std::min<size_t>(N, start + L);
        std::vector<float> recon(n * C);
        // The first frame of a bin is stored as 16 bits a dof, low byte first, counted in steps of
        // R / 65535 from physMin. Each later frame takes one byte a dof.
        for (size_t d = 0; d < n * C; ++d) {
            const Info &in = info[d];
            const float step = in.R * k;
            const unsigned int q =
                step > 0.0f ? static_cast<unsigned int>(
                                  Clamp(std::lround((c.values[start][d] - in.physMin) / step), 0, 65535))
                            : 0u;
            bins.push_back(static_cast<uint8_t>(q));
            bins.push_back(static_cast<uint8_t>(q >> 8));
            recon[d] = static_cast<float>(q) * step + in.physMin;
        }
        for (size_t f = start + 1; f < end; ++f)
            for (size_t d = 0; d < n * C; ++d) {
                const Info &in = info[d];
                // Measured from the decoded value, so the error of the frame before is corrected
                // here.
                const float target = c.values[f][d] - recon[d];
                const unsigned int q = in.deltaRange > 0.0f
                                           ? static_cast<unsigned int>(Clamp(
                                                 std::lround((target - in.deltaMin) / in.deltaRange), 0, 255))
                                           : 0u;
                bins.push_back(static_cast<uint8_t>(q));
                recon[d] = recon[d] + (static_cast<float>(q) * in.deltaRange + in.deltaMin);
            }
        // Here every bin is padded to an even size, a short last one included. One DeltaF1 place
        // at bin power 4 takes 2 + 15 = 17 bytes, stored as 18.
        if (bins.size() % 2)
            bins.push_back(0);
    }
    const uint32_t times = WriteTimes(w, c.keyTimes);
    w.Align(4);
    const uint32_t placesAt = w.Size();
    // Only the varying places go behind the pointer; the constant ones are written into the record
    // after the bins.
    for (uint16_t p : c.places)
        w.Put16(p);
    w.Align(4);
    const uint32_t at = w.Put16(c.type);
    w.Put16(c.checkSum);
    PutOptionalPointer(w, placesAt, n > 0);
    PutOptionalPointer(w, times, !c.keyTimes.empty());
    w.Put16(static_cast<uint16_t>(N));
    w.Put16(static_cast<uint16_t>(n));
    w.Put8(static_cast<uint8_t>(c.binPower));
    w.Put8(static_cast<uint8_t>(consts));
    w.Put16(0);
    // Each entry takes 12 bytes per component, grouped by field and not by component: all
    // minimums, all spans, then the two sets of quantised limits. For DeltaF3 that makes 36 bytes.
    for (size_t i = 0; i < n; ++i) {
        for (int comp = 0; comp < C; ++comp)
            w.PutFloat(info[i * C + comp].physMin);
        for (int comp = 0; comp < C; ++comp)
            w.PutFloat(info[i * C + comp].R);
        for (int comp = 0; comp < C; ++comp)
            w.Put16(info[i * C + comp].quantMin);
        for (int comp = 0; comp < C; ++comp)
            w.Put16(info[i * C + comp].quantRange);
    }
    if (!bins.empty())
        w.PutBytes(bins.data(), bins.size());
    for (uint16_t p : c.constPlaces)
        w.Put16(p);
    // The constant places are halfwords and may be odd in number, while the constant values after
    // them are full floats.
    w.Align(4);
    for (const std::vector<float> &v : c.constValues)
        for (int comp = 0; comp < C; ++comp)
            w.PutFloat(v[static_cast<size_t>(comp)]);
    return at;
}

// ---- raw records ----

uint32_t WriteRawPose(ElfObject::Writer &w, const Channel &c) {
    // Flattens the signature into words, for each group its length and then its types, and adds up
    // the floats a frame holds: 4 for type 0 and 3 for the others. Groups {quat, tran} and {quat}
    // give the words 2, 0, 2, 1, 0 and a frame size of 11.
    std::vector<int32_t> sig;
    int frameSize = 0;
    for (const std::vector<int> &group : c.signature) {
        sig.push_back(static_cast<int32_t>(group.size()));
        for (int t : group) {
            sig.push_back(t);
            frameSize += t == 0 ? 4 : 3;
        }
    }
    w.Align(4);
    const uint32_t at = w.Put16(RawPose);
    w.Put16(c.checkSum);
    w.Put32(static_cast<uint32_t>(sig.size()));
    w.Put32(static_cast<uint32_t>(frameSize));
    w.Put32(static_cast<uint32_t>(c.values.size()));
    // The same words are written twice in a row, so the frames start 8 bytes per signature word
    // after the 16-byte header. With 5 words that is byte 56.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t word : sig)
            w.Put32(static_cast<uint32_t>(word));
    for (const std::vector<float> &frame : c.values)
        for (float v : frame)
            w.PutFloat(v);
    return at;
}

uint32_t WriteRawEvent(ElfObject::Writer &w, const Channel &c) {
    w.Align(4);
    const uint32_t at = w.Put16(RawEvent);
    w.Put16(c.checkSum);
    // An empty list is valid and leaves just the 8-byte header, because CheckChannel lets this
    // type through without frames. Each event adds 16 bytes.
    w.Put32(static_cast<uint32_t>(c.events.size()));
    for (const Event &e : c.events) {
        w.Put32(static_cast<uint32_t>(e.id));
        w.PutFloat(e.time);
        w.PutFloat(e.duration);
        w.PutFloat(e.parameter);
    }
    return at;
}

uint32_t WriteRawLinear(ElfObject::Writer &w, const Channel &c) {
    w.Align(4);
    const uint32_t at = w.Put16(RawLinear);
    w.Put16(c.checkSum);
    w.Put16(static_cast<uint16_t>(c.places.size()));
    w.Put16(static_cast<uint16_t>(c.values.size()));
    for (uint16_t p : c.places)
        w.Put16(p);
    // An odd number of places would leave the floats off a 4-byte boundary. The frames that follow
    // are stored unquantised.
    w.Align(4);
    for (const std::vector<float> &frame : c.values)
        for (float v : frame)
            w.PutFloat(v);
    return at;
}

} // namespace

uint16_t PackFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // Keeps the sign, the low 7 exponent bits and the top 8 mantissa bits; the rest is cut off,
    // not rounded. 1.0 becomes 0x7F00 and -1.0 becomes 0xFF00. The top exponent bit is dropped, so
    // values must stay below 2 in magnitude: 2.0 itself would pack as 0.
    return static_cast<uint16_t>(((bits >> 16) & 0x8000u) | ((bits >> 15) & 0x7FFFu));
}

// Builds the data of a delta or key channel: a 4-byte header with the dof count and the bits, then
// for each dof its minimum, level size and first value, then the codes. Dofs are quantised one at
// a time over all frames, but the codes are written step by step, so a player can read one frame's
// worth together.
std::vector<uint8_t> EncodeDelta(const Frames &values, int bits) {
    const size_t frames = values.size();
    const size_t n = frames ? values[0].size() : 0;
    // The highest code: 15 for 4 bits, 255 for 8 and 65535 for 16.
    const unsigned int levels = (1u << bits) - 1u;
    std::vector<DofQuant> quant;
    for (size_t d = 0; d < n; ++d) {
        std::vector<float> v;
        for (size_t f = 0; f < frames; ++f)
            v.push_back(values[f][d]);
        quant.push_back(Quantise(v, levels));
    }
    std::vector<uint8_t> out;
    const uint16_t dofs = static_cast<uint16_t>(n);
    out.push_back(static_cast<uint8_t>(dofs));
    out.push_back(static_cast<uint8_t>(dofs >> 8));
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(0);
    for (size_t d = 0; d < n; ++d) {
        PutFloat(out, quant[d].min);
        PutFloat(out, quant[d].range);
        PutFloat(out, values[0][d]);
    }
    // Written as s + 1 < frames because frames - 1 would wrap round to a huge number when there
    // are none.
    for (size_t s = 0; s + 1 < frames; ++s) {
        if (bits == 16) {
            for (size_t d = 0; d < n; ++d) {
                out.push_back(static_cast<uint8_t>(quant[d].q[s]));
                out.push_back(static_cast<uint8_t>(quant[d].q[s] >> 8));
            }
        } else if (bits == 8) {
            for (size_t d = 0; d < n; ++d)
                out.push_back(static_cast<uint8_t>(quant[d].q[s]));
        } else {
            // Two dofs share a byte, the first in the low nibble: codes 5 and 9 give 0x95. With an
            // odd count the last high nibble is 0, so each step starts on a new byte and 3 dofs
            // take 2 bytes.
            for (size_t d = 0; d < n; d += 2) {
                const unsigned int hi = d + 1 < n ? quant[d + 1].q[s] : 0;
                out.push_back(static_cast<uint8_t>(quant[d].q[s] | (hi << 4)));
            }
        }
    }
    return out;
}

// Returns an empty string when the channel is fit to be written, else the reason. The order of the
// tests matters: frames must exist before the first one is measured, and raw events leave early
// because they have none.
std::string CheckChannel(const Channel &c) {
    if (!TypeName(c.type))
        return "an unknown channel type";
    if (DeltaChannel(c.type) && c.bits != 16 && c.bits != 8 && c.bits != 4)
        return "the bits are not 16, 8 or 4";
    if (c.binPower < 0 || c.binPower > 15)
        return "the bin power is not 0 to 15";
    if (c.type == RawEvent)
        return "";
    if (c.values.empty())
        return "it has no frames";
    const size_t n = c.values[0].size();
    for (const std::vector<float> &f : c.values)
        if (f.size() != n)
            return "its frames hold different numbers of values";
    // These types name their entries by bone, the others by place. The same choice decides which
    // list of constants is counted further down.
    const bool boneKinds =
        c.type == StatelessQ || c.type == DeltaQFast || c.type == DeltaQ || c.type == DeltaSingleQ;
    const size_t entries = boneKinds ? c.bones.size() : c.places.size();
    if (c.type == RawPose) {
        size_t floats = 0;
        // The float count has to agree with the frame size WriteRawPose works out, so both use 4
        // for type 0 and 3 for the rest.
        for (const std::vector<int> &g : c.signature)
            for (int t : g) {
                if (t < 0 || t > 2)
                    return "a raw pose channel type is not quat, eul or tran";
                floats += t == 0 ? 4 : 3;
            }
        if (floats != n)
            return "its frames hold " + std::to_string(n) + " values for a signature of " +
                   std::to_string(floats);
        return "";
    }
    if (DeltaChannel(c.type) && (c.type == DeltaQuat || c.type == KeyQuat)) {
        if (n % 4 != 0)
            return "a quaternion channel's frames hold a multiple of 4 values";
        if (c.places.size() != n / 4)
            return "it has " + std::to_string(c.places.size()) + " places for " + std::to_string(n / 4) +
                   " quaternions";
    } else if (entries * static_cast<size_t>(Width(c.type)) != n) {
        return "it has " + std::to_string(entries) + " entries for " + std::to_string(n) + " values a frame";
    }
    if (c.constValues.size() != (boneKinds ? c.constBones.size() : c.constPlaces.size()))
        return "its constants and their places or bones differ in number";
    const bool keyed = Keyed(c.type) || !c.keyTimes.empty();
    // Times are one fewer than keys, so 5 keys need 4 times. Types that are not key channels may
    // leave the times out, but a list that is given must fit.
    if (keyed && c.keyTimes.size() + 1 != c.values.size())
        return "it has " + std::to_string(c.keyTimes.size()) + " key times for " +
               std::to_string(c.values.size()) + " keys";
    if (Keyed(c.type) && c.values.size() < 2)
        return "a key channel needs two keys";
    // The counts of frames and dofs are written as 16-bit fields.
    if (c.values.size() > 0xFFFF || n > 0xFFFF)
        return "it is too large";
    return "";
}

// Returns the offset of the record in the writer. It does not check the channel, so callers that
// fill one in by hand should run CheckChannel first. The default case takes the delta and key
// types, and would also take a type it does not know.
uint32_t Write(ElfObject::Writer &w, const Channel &c) {
    switch (c.type) {
    case StatelessQ:
        return WriteStatelessQ(w, c);
    case StatelessF3:
        return WriteStatelessF3(w, c);
    case DeltaQFast:
        return WriteDeltaQFast(w, c);
    case DeltaSingleQ:
        return WriteDeltaSingleQ(w, c);
    case DeltaQ:
        return WriteDeltaQ(w, c);
    case DeltaF1:
    case DeltaF3:
        return WriteDeltaF(w, c);
    case RawPose:
        return WriteRawPose(w, c);
    case RawEvent:
        return WriteRawEvent(w, c);
    case RawLinear:
        return WriteRawLinear(w, c);
    default:
        return WriteDeltaChannel(w, c);
    }
}

// Lets the callback write into a writer of its own, then prints the bytes as a C struct. Words
// that hold pointers become real pointer members, so the C compiler creates their relocations
// again. The name goes into identifiers and a macro, so it has to be a valid C name.
std::string WriteBlobC(const std::string &name, const std::function<uint32_t(ElfObject::Writer &)> &write) {
    ElfObject::Writer w;
    const uint32_t record = write(w);
    w.Align(4);
    const std::vector<uint8_t> &data = w.Data();
    // The pointer words and what they point at, in order.
    std::map<uint32_t, uint32_t> pointers;
    // The object is built only to learn which words are pointers, as its relocation table lists
    // them all.
    const std::vector<uint8_t> object = w.Build();
    uint32_t shoff, relOffset, relSize;
    // Byte 32 of an ELF header holds the offset of the section table. Its entries are 40 bytes
    // long, with the section's offset at 16 and its size at 20.
    std::memcpy(&shoff, object.data() + 32, 4);
    std::memcpy(&relOffset, object.data() + shoff + 40 * ElfObject::kRelSection + 16, 4);
    std::memcpy(&relSize, object.data() + shoff + 40 * ElfObject::kRelSection + 20, 4);
    for (uint32_t r = 0; r < relSize; r += 8) {
        uint32_t place;
        std::memcpy(&place, object.data() + relOffset + r, 4);
        // The pointer word itself holds the target's offset in the data. The map sorts by place,
        // which the printing below needs since it moves forward only.
        pointers[place] = w.Get32(place);
    }
    std::ostringstream fields, values;
    uint32_t at = 0;
    int member = 0;
    // Prints the plain bytes from the current position up to end. An empty run prints nothing,
    // which avoids an array of length 0 between neighbouring pointers. With pointers at 4 and 8 in
    // 20 bytes, the members are b0[4], p1, p2 and b3[8].
    auto bytes = [&](uint32_t end) {
        if (end <= at)
            return;
        fields << "    unsigned char b" << member << "[" << (end - at) << "];\n";
        values << "    {";
        for (uint32_t i = at; i < end; ++i)
            values << ((i - at) % 16 ? " " : "\n        ") << static_cast<unsigned int>(data[i]) << ",";
        values << "\n    },\n";
        ++member;
        at = end;
    };
    for (const auto &p : pointers) {
        bytes(p.first);
        fields << "    void *p" << member << ";\n";
        // The target is given relative to the blob itself, so it stays right wherever the linker
        // places the blob.
        values << "    (char *)&" << name << "_blob + " << p.second << ",\n";
        ++member;
        at = p.first + 4;
    }
    bytes(static_cast<uint32_t>(data.size()));
    std::ostringstream s;
    // The name is a macro for the record inside the blob, not the blob's start, because the data
    // the record points at comes first. Source code can then write &name as if the record were an
    // object of its own.
    s << "/* " << name << ": written by the channel writer. */\n"
      << "struct AnimRecord;\n"
      << "struct {\n"
      << fields.str() << "} " << name << "_blob __attribute__((aligned(16))) = {\n"
      << values.str() << "};\n"
      << "#define " << name << " (*(struct AnimRecord *)((char *)&" << name << "_blob + " << record << "))\n";
    return s.str();
}

std::string WriteC(const Channel &c) {
    return WriteBlobC(c.name, [&c](ElfObject::Writer &w) { return Write(w, c); });
}

// Reads one statement a line; text after # is ignored and blank lines are skipped. A channel is
// added to the output only at its "end", once CheckChannel accepts it. On failure the channels
// finished before the bad line stay in the output.
bool ReadDescription(const std::vector<std::string> &lines, std::vector<Channel> &out, std::string &error) {
    Channel current;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, lines[i].find('#'));
        std::istringstream words(line);
        std::string op;
        if (!(words >> op))
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(i + 1) + ": " + what;
            return false;
        };
        // Reads numbers until one fails and succeeds only if that was at the end of the line. So
        // "1 2 x" is refused, while a line with no numbers is accepted as an empty list.
        auto numbers = [&](std::vector<float> &v) {
            float x;
            while (words >> x)
                v.push_back(x);
            return words.eof();
        };
        if (op == "channel") {
            if (open)
                return fail("\"channel\" inside a channel");
            // Starts from a fresh Channel, so no list or setting carries over from the one before.
            current = Channel();
            std::string type, key;
            if (!(words >> current.name >> type))
                return fail("\"channel\" takes a name and a type");
            const auto kind = Kinds().find(type);
            if (kind == Kinds().end())
                return fail("no channel type \"" + type + "\"");
            current.type = kind->second;
            while (words >> key) {
                std::string value;
                if (!(words >> value))
                    return fail("\"" + key + "\" takes a value");
                // Base 0 accepts decimal and hexadecimal alike: 16 and 0x10 are the same setting.
                const unsigned long v = std::strtoul(value.c_str(), nullptr, 0);
                if (key == "check")
                    current.checkSum = static_cast<uint16_t>(v);
                else if (key == "bits")
                    current.bits = static_cast<int>(v);
                else if (key == "bin")
                    current.binPower = static_cast<int>(v);
                else if (key == "fps")
                    current.fps = static_cast<int>(v);
                else
                    return fail("no channel setting \"" + key + "\"");
            }
            open = true;
            continue;
        }
        if (!open)
            return fail("\"" + op + "\" outside a channel");
        std::vector<float> v;
        if (op == "end") {
            const std::string fault = CheckChannel(current);
            if (!fault.empty())
                return fail("channel \"" + current.name + "\": " + fault);
            out.push_back(current);
            open = false;
            continue;
        }
        if (op == "group") {
            int bone;
            std::string t;
            // A group's position in the signature is its bone number, so the number on the line
            // must equal the groups read so far. It serves as a check and is not stored.
            if (!(words >> bone) || bone != static_cast<int>(current.signature.size()))
                return fail("groups name bones 0, 1, ... in order");
            std::vector<int> group;
            while (words >> t) {
                if (t == "quat")
                    group.push_back(0);
                else if (t == "eul")
                    group.push_back(1);
                else if (t == "tran")
                    group.push_back(2);
                else
                    return fail("no raw pose channel \"" + t + "\"");
            }
            current.signature.push_back(group);
            continue;
        }
        // The statements left all take numbers only. "group" takes words, which is why it is
        // handled before this point.
        if (!numbers(v))
            return fail("a value that is not a number");
        // Accepts whole numbers from 0 to 65535. A float holds all of these exactly, so nothing is
        // lost by reading them as floats.
        auto u16 = [&](float x) { return x >= 0 && x <= 65535 && x == std::floor(x); };
        if (op == "places" || op == "keys" || op == "bones") {
            // Values are appended, so a long list may be spread over several lines of the same
            // kind.
            for (float x : v) {
                if (!u16(x) || (op == "bones" && x > 255))
                    return fail("a place, key time or bone out of range");
                if (op == "places")
                    current.places.push_back(static_cast<uint16_t>(x));
                else if (op == "keys")
                    current.keyTimes.push_back(static_cast<uint16_t>(x));
                else
                    current.bones.push_back(static_cast<uint8_t>(x));
            }
        } else if (op == "frame") {
            // Angles are written in degrees but encoded from radians, so 90 becomes about 1.5708.
            // The other types take their numbers as written.
            if (current.type == DeltaSingleQ)
                for (float &x : v)
                    x = x * kPi / 180.0f;
            current.values.push_back(v);
        } else if (op == "constant") {
            if (v.empty() || !u16(v[0]))
                return fail("\"constant\" takes a bone or place and its value");
            // A constant on a DeltaSingleQ channel goes to the places, while CheckChannel counts
            // the bones for that type, so such a channel is refused at its "end".
            if (current.type == StatelessQ || current.type == DeltaQFast || current.type == DeltaQ)
                current.constBones.push_back(static_cast<uint8_t>(v[0]));
            else
                current.constPlaces.push_back(static_cast<uint16_t>(v[0]));
            current.constValues.push_back(std::vector<float>(v.begin() + 1, v.end()));
        } else if (op == "axis") {
            if (v.size() != 4 || !u16(v[0]) || v[0] > 255)
                return fail("\"axis\" takes a bone, an axis and two angles");
            // One line feeds four parallel lists, which keeps the index of a bone the same in all
            // of them, as WriteDeltaSingleQ needs.
            current.bones.push_back(static_cast<uint8_t>(v[0]));
            current.axes.push_back(static_cast<int>(v[1]));
            current.const0.push_back(v[2] * kPi / 180.0f);
            current.const1.push_back(v[3] * kPi / 180.0f);
        } else if (op == "event") {
            if (v.size() != 4)
                return fail("\"event\" takes an id, a time, a duration and a parameter");
            current.events.push_back({static_cast<int>(v[0]), v[1], v[2], v[3]});
        } else {
            return fail("cannot read \"" + op + "\"");
        }
    }
    // Without this test a channel whose "end" is missing on the last lines would be dropped in
    // silence.
    if (open) {
        error = "channel \"" + current.name + "\" is not closed with \"end\"";
        return false;
    }
    return true;
}

// ---- records built by tests ----

uint32_t WritePosePaletteBank(ElfObject::Writer &w, const std::string &name, uint16_t skelCheckSum,
                              const std::vector<PosePalette> &palettes) {
    // For each palette the pose floats, the dof list and a 12-byte record are written, and the
    // record's offset is kept. The bank comes last because it is a list of pointers to those
    // records.
    std::vector<uint32_t> records;
    for (const PosePalette &p : palettes) {
        w.Align(4);
        const uint32_t data = w.Size();
        for (const std::vector<float> &pose : p.poses)
            for (float v : pose)
                w.PutFloat(v);
        const uint32_t dofs = w.Size();
        for (uint16_t d : p.dofs)
            w.Put16(d);
        w.Align(4);
        // PutPointer returns where it put the word, which is the start of the palette's record.
        records.push_back(w.PutPointer(data));
        w.PutPointer(dofs);
        w.Put8(static_cast<uint8_t>(p.poses.size()));
        w.Put8(static_cast<uint8_t>(p.numQs));
        w.Put8(static_cast<uint8_t>(p.numTs));
        w.Put8(0);
    }
    w.Align(4);
    const uint32_t at = w.Put16(skelCheckSum);
    w.Put16(0x5050);
    w.Put16(static_cast<uint16_t>(palettes.size()));
    w.Put16(0);
    for (uint32_t r : records)
        w.PutPointer(r);
    // Gives the bank a named symbol at its own offset, past the palettes that come before it.
    w.DefineObject("PosePaletteBank", name, at);
    return at;
}

uint32_t WritePoseAnim(ElfObject::Writer &w, uint16_t checkSum, uint8_t palette,
                       const std::vector<uint8_t> &poses, const std::vector<uint16_t> &times) {
    // Both pointers are always written, even for empty lists, unlike the optional ones of the
    // channel writers. The frame count is the number of poses, and the times are not compared with
    // it.
    const uint32_t posesAt = WriteBytes(w, poses);
    w.Align(4);
    const uint32_t timesAt = w.Size();
    for (uint16_t t : times)
        w.Put16(t);
    w.Align(4);
    for (int i = 0; i < 16; ++i) // the bank's evaluator
        w.Put8(0);
    // As with the stateless channels, the zeroed bytes lie in front of the record and are not part
    // of the offset returned.
    const uint32_t at = w.Put16(PoseAnim);
    w.Put16(checkSum);
    w.Put16(static_cast<uint16_t>(poses.size()));
    w.Put8(palette);
    w.Put8(0);
    w.PutPointer(posesAt);
    w.PutPointer(timesAt);
    return at;
}

uint32_t WriteRawState(ElfObject::Writer &w, uint16_t checkSum, uint16_t frames,
                       const std::vector<uint16_t> &fields, uint8_t keySize,
                       const std::vector<StateKey> &keys) {
    w.Align(4);
    const uint32_t at = w.Put16(RawState);
    w.Put16(checkSum);
    w.Put16(frames);
    w.Put16(static_cast<uint16_t>(keys.size()));
    w.Put8(static_cast<uint8_t>(fields.size()));
    w.Put8(keySize);
    for (uint16_t f : fields)
        w.Put16(f);
    w.Align(4);
    for (const StateKey &k : keys) {
        w.PutFloat(k.start);
        std::vector<uint8_t> data = k.data;
        // keySize covers the whole key, its 4-byte start included, so the data is cut or filled
        // with zeros to keySize - 4. With a size of 12, five bytes of data get three zeros. A size
        // of 4 or less leaves only the start.
        data.resize(keySize > 4 ? keySize - 4u : 0u, 0);
        if (!data.empty())
            w.PutBytes(data.data(), data.size());
    }
    return at;
}

uint32_t WritePhase(ElfObject::Writer &w, uint16_t checkSum, uint16_t frames, uint16_t startTime,
                    uint8_t flag, const std::vector<uint8_t> &cycles, const std::vector<uint8_t> &samples) {
    w.Align(4);
    const uint32_t at = w.Put16(Phase);
    w.Put16(checkSum);
    w.Put16(frames);
    w.Put16(startTime);
    w.Put8(flag);
    w.Put8(static_cast<uint8_t>(cycles.size()));
    // At least two cycle bytes are written, though the count before them holds the true number.
    // One cycle of 7 gives a count of 1 and the bytes 7, 0, so the samples start at byte 12 at the
    // earliest.
    for (size_t i = 0; i < std::max<size_t>(2, cycles.size()); ++i)
        w.Put8(i < cycles.size() ? cycles[i] : 0);
    for (uint8_t s : samples)
        w.Put8(s);
    w.Align(4);
    return at;
}

uint32_t WriteRuriEvents(ElfObject::Writer &w, uint16_t checkSum, const std::vector<RuriMeta> &metas,
                         const std::vector<RuriEventData> &events) {
    std::vector<int32_t> starts;
    std::vector<uint8_t> bits;
    std::vector<int> first;
    for (const RuriMeta &m : metas) {
        // All start values share one array, and each meta remembers where its own begin. Metas
        // with 3 and 2 values begin at 0 and 3.
        first.push_back(static_cast<int>(starts.size()));
        starts.insert(starts.end(), m.startValues.begin(), m.startValues.end());
        bits.insert(bits.end(), m.bits.begin(), m.bits.end());
    }
    w.Align(4);
    const uint32_t startsAt = w.Size();
    for (int32_t s : starts)
        w.Put32(static_cast<uint32_t>(s));
    const uint32_t bitsAt = WriteBytes(w, bits);
    std::vector<uint8_t> packed;
    std::vector<uint16_t> index;
    for (const RuriEventData &e : events) {
        // The index holds byte offsets into the joined data, not event numbers: events of 5 and 4
        // bytes start at 0 and 5. The offsets are stored in 16 bits.
        index.push_back(static_cast<uint16_t>(packed.size()));
        packed.insert(packed.end(), e.packed.begin(), e.packed.end());
    }
    const uint32_t packedAt = WriteBytes(w, packed);
    w.Align(4);
    const uint32_t indexAt = w.Size();
    for (uint16_t i : index)
        w.Put16(i);
    w.Align(4);
    // The dictionary has a count, pointers to the shared start values and bits, then 12 bytes for
    // each meta. It is written before the event record, which points at it.
    const uint32_t dict = w.Put32(static_cast<uint32_t>(metas.size()));
    w.PutPointer(startsAt);
    w.PutPointer(bitsAt);
    for (size_t m = 0; m < metas.size(); ++m) {
        w.Put32(static_cast<uint32_t>(metas[m].eventId));
        w.Put16(static_cast<uint16_t>(metas[m].bits.size()));
        w.Put16(metas[m].interfaceCRC);
        w.Put32(static_cast<uint32_t>(first[m]));
    }
    const uint32_t at = w.Put16(RuriEvent);
    w.Put16(checkSum);
    w.Put32(static_cast<uint32_t>(events.size()));
    w.PutPointer(dict);
    w.PutPointer(indexAt);
    w.PutPointer(packedAt);
    for (size_t e = 0; e < events.size(); ++e) {
        w.Put16(events[e].meta);
        // Each event carries its own number, which is also its row in the index of packed data.
        // Event and index therefore have to be written in the same order.
        w.Put16(static_cast<uint16_t>(e));
        w.PutFloat(events[e].time);
    }
    return at;
}

} // namespace AnimChannel
