// Builds two cars from arbitrary attribute values (floats of any bit
// pattern, arrays of any length the game allows), measures the figures of
// the first, blends it toward the second and measures again: every figure
// must be finite. Input: a stream of little-endian floats, with single
// bytes giving array lengths; what runs out reads 0.
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bMemory.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "tools/lib/VaultWriter.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// Frees nothing and reports success: the vault's two buffers belong to the target, which frees
// them itself once the vault is released.
class NullGC : public Attrib::IGarbageCollector {
public:
    bool ReleaseData(uint32_t, uint32_t, void *, uint32_t) override { return true; }
};

// The number after layout is a byte offset into the class's record: the 44-byte TORQUE curve at 16
// ends at 60, where UPSHIFT_THROTTLE begins. Fields without one have no place in that record. The
// names must match those in kScalars and kArrays.
const char *const kClasses = R"(
vault fuzzcar
type float 4
type Attrib::RefSpec 12
type AxlePair 8 f32 f32
type UMath::Vector4 16 f32 f32 f32 f32
type Curve 44 curve
class vehicle layout 352
field TENSOR_SCALE UMath::Vector4 layout 0
field TORQUE Curve layout 16
field UPSHIFT_THROTTLE Curve layout 60
field BRAKES AxlePair layout 104
field SWAYBAR_STIFFNESS AxlePair layout 128
field SPRING_STIFFNESS AxlePair layout 136
field SHOCK_VALVING AxlePair layout 144
field SHOCK_DIGRESSION AxlePair layout 152
field SECTION_WIDTH AxlePair layout 160
field RIM_SIZE AxlePair layout 168
field ASPECT_RATIO AxlePair layout 240
field STEERING_ALIGNING_TORQUE float layout 272
field ROLL_CENTER float layout 276
field TORQUE_SPLIT float layout 280
field RED_LINE float layout 284
field MASS float layout 288
field LOW_BOOST float layout 292
field IDLE float layout 296
field HIGH_BOOST float layout 300
field FRONT_WEIGHT_BIAS float layout 304
field FINAL_GEAR float layout 312
field EBRAKE float layout 316
field DRAG_COEFFICIENT float layout 320
field CASTER float layout 324
field AERO_COEFFICIENT float layout 328
field AERO_CG float layout 332
field GEAR_RATIO float array
field GEAR_EFFICIENCY float array
field SPEED_LIMITER float array
field ENGINE_BRAKING float array
field YAW_SPEED float array
field Mu0 AxlePair array
field TOE AxlePair array
field NOS Attrib::RefSpec array
class nos layout 36
field TORQUE_BOOST float layout 0
field NOS_CAPACITY float layout 24
)";

// The number of floats must match the field's type in kClasses, such as 2 for an AxlePair.
struct Fields {
    const char *name;
    int floats;
};

// The order here is the order in which the input is read, 35 floats in all. Moving an entry
// changes what existing inputs mean, and the seed's scalars must move with it.
const Fields kScalars[] = {{"TENSOR_SCALE", 4},      {"BRAKES", 2},
                           {"SWAYBAR_STIFFNESS", 2}, {"SPRING_STIFFNESS", 2},
                           {"SHOCK_VALVING", 2},     {"SHOCK_DIGRESSION", 2},
                           {"SECTION_WIDTH", 2},     {"RIM_SIZE", 2},
                           {"ASPECT_RATIO", 2},      {"STEERING_ALIGNING_TORQUE", 1},
                           {"ROLL_CENTER", 1},       {"TORQUE_SPLIT", 1},
                           {"RED_LINE", 1},          {"MASS", 1},
                           {"LOW_BOOST", 1},         {"IDLE", 1},
                           {"HIGH_BOOST", 1},        {"FRONT_WEIGHT_BIAS", 1},
                           {"FINAL_GEAR", 1},        {"EBRAKE", 1},
                           {"DRAG_COEFFICIENT", 1},  {"CASTER", 1},
                           {"AERO_COEFFICIENT", 1},  {"AERO_CG", 1}};

struct Arrays {
    const char *name;
    int floatsPerElement;
    // The largest number of elements, not floats: 13 elements of Mu0 are 26 floats.
    unsigned int most;
};

const Arrays kArrays[] = {{"GEAR_RATIO", 1, 14},
                          {"GEAR_EFFICIENCY", 1, 14},
                          {"SPEED_LIMITER", 1, 3},
                          {"ENGINE_BRAKING", 1, 4},
                          {"YAW_SPEED", 1, 13},
                          {"Mu0", 2, 13},
                          {"TOE", 2, 7}};

constexpr unsigned int kMostKnots = 16;

// Reading never fails. mAt stops at mSize, and from there on every byte reads as 0, so any input
// describes two complete cars.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : mData(data), mSize(size) {}
    float Float() {
        uint8_t b[4] = {};
        // A float cut off by the end of the input keeps its low bytes and gets 0 above them. With
        // only 80 3F left the bits are 0x00003F80, a subnormal, so the result is 0.
        for (int i = 0; i < 4; ++i)
            b[i] = mAt < mSize ? mData[mAt++] : 0;
        float f;
        std::memcpy(&f, b, 4);
        // The writer reads values back from text; subnormals do not survive that.
        return std::fpclassify(f) == FP_SUBNORMAL ? 0.0f : f;
    }
    // The result lies between 0 and most, both included: a byte of 200 with most 14 gives 200 % 15
    // = 5.
    unsigned int Count(unsigned int most) { return mAt < mSize ? mData[mAt++] % (most + 1) : 0; }

private:
    const uint8_t *mData;
    size_t mSize;
    size_t mAt = 0;
};

void Put(std::string &text, float f) {
    char b[32];
    // Nine significant digits are enough to bring back the same float. Infinities and NaNs come
    // out as words, and the longest number takes 16 characters with its leading space.
    std::snprintf(b, sizeof(b), " %.9g", static_cast<double>(f));
    text += b;
}

// Turns the next stretch of input into one car's collection text. The order of the reads is the
// input format, which TwFuzzSeeds has to follow step for step.
std::string Car(Reader &in, const char *name) {
    std::string text = std::string("collection vehicle ") + name + "\n";
    for (const Fields &f : kScalars) {
        text += f.name;
        for (int i = 0; i < f.floats; ++i)
            Put(text, in.Float());
        text += "\n";
    }
    // The torque curve: four ranges and its knots, a natural spline.
    text += "TORQUE";
    for (int i = 0; i < 4; ++i)
        Put(text, in.Float());
    const unsigned int knots = in.Count(kMostKnots);
    text += " " + std::to_string(knots);
    // Each knot takes two floats; a count of 0 leaves a curve with ranges but no knots.
    for (unsigned int i = 0; i < 2 * knots; ++i)
        Put(text, in.Float());
    text += " natural\nUPSHIFT_THROTTLE";
    // Only the first two of this curve's four ranges come from the input. The other two, the count
    // of 2 knots and what follows are fixed text.
    Put(text, in.Float());
    Put(text, in.Float());
    text += " 0 1 2 0 1 0 1 0 0\n";
    for (const Arrays &a : kArrays) {
        // The count byte is used up even when it gives 0; the attribute is then left out of the
        // collection altogether.
        const unsigned int n = in.Count(a.most);
        if (n == 0)
            continue;
        text += a.name;
        for (unsigned int i = 0; i < n * static_cast<unsigned int>(a.floatsPerElement); ++i)
            Put(text, in.Float());
        text += "\n";
    }
    // An odd byte adds a nos collection with the car's own name. This has to come last, because
    // the new collection line ends the vehicle and fields written after it would belong to nos.
    if (in.Count(1)) {
        text += std::string("NOS nos ") + name + "\ncollection nos " + name + "\nTORQUE_BOOST";
        Put(text, in.Float());
        text += "\nNOS_CAPACITY";
        Put(text, in.Float());
        text += "\n";
    }
    return text;
}

// The block is 16 bytes longer than the data, so an empty image still gets a valid allocation. The
// caller frees it with bFree.
void *Copy(const std::vector<uint8_t> &v) {
    void *p = bMalloc(static_cast<int>(v.size() + 16), bMemoryAlignmentFlags(16));
    if (p && !v.empty())
        std::memcpy(p, v.data(), v.size());
    return p;
}

void CheckFinite(const Attrib::Gen::vehicle &car) {
    Physics::Info::AbsolutePerformanceStats stats;
    stats.Fetch(car);
    // Traps on the first infinity or NaN among the figures, which ends the run on this input.
    for (float f : stats.performanceTypeMap)
        if (!std::isfinite(f))
            __builtin_trap();
}

// The vault must be initialised, and the keys are the names given to Car. The instances are local,
// so they are gone before the caller takes the vault down.
void Measure(float weight) {
    const Attrib::Gen::vehicle first(Attrib::StringToKey("first")), second(Attrib::StringToKey("second"));
    // The first car is measured before blending, so bad figures of its own are told apart from
    // those the blend brings in.
    CheckFinite(first);
    Refactor::Physics::Upgrades::UpgradeMap upgrades;
    // Gives every attribute of the first car the same weight. One that only the second car has,
    // like NOS in the seed, gets no entry.
    for (Attrib::AttributeIterator it = first.Iterator(); it.Valid(); it.Advance())
        upgrades[PhysicsUpgrade{Attrib::Gen::vehicle::ClassKey(), it.GetKey(), 0, 0xFFFFFFFFu, 1.0f}] =
            weight;
    const Attrib::Gen::vehicle blended = Refactor::Physics::Upgrades::Upgrade(first, second, upgrades);
    CheckFinite(blended);
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> seed;
    auto put = [&](float f) {
        // The bytes are copied in the machine's own order, just as Reader::Float reads them back.
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        seed.insert(seed.end(), b, b + 4);
    };
    for (int car = 0; car < 2; ++car) {
        // The 35 values follow kScalars: four for TENSOR_SCALE, then the axle pairs from 600 and
        // 450 for BRAKES, then the single floats from 1 for STEERING_ALIGNING_TORQUE. The second
        // car has them all 20 percent higher.
        const float scalars[] = {1,    1,    1,   0,   600,  450,  200, 150,  450, 400,  0.3f, 0.25f,
                                 0.7f, 0.6f, 245, 275, 18,   18,   40,  35,   1,   0.1f, 0.0f, 6500,
                                 1400, 0,    900, 0,   0.5f, 3.6f, 800, 0.4f, 6,   0.3f, 50};
        for (float f : scalars)
            put(f * (car ? 1.2f : 1.0f));
        // The four ranges of the torque curve, then a count of 2 knots with their four floats,
        // then the two throttle values.
        for (float f : {1000.0f, 7000.0f, 0.0f, 400.0f})
            put(f);
        seed.push_back(2);
        for (float f : {0.0f, 1.0f, 0.75f, 0.75f})
            put(f);
        put(0.0f);
        put(0.5f);
        const float ratios[] = {-3.2f, 0, 3.3f, 2.1f, 1.5f, 1.15f, 0.95f};
        // Count bytes must not exceed the array's limit, or the modulo in Count would change them:
        // 7 stays 7 under a limit of 14, but 15 would become 0.
        seed.push_back(7);
        for (float f : ratios)
            put(f);
        seed.push_back(0); // efficiencies
        seed.push_back(0); // limiter
        seed.push_back(3);
        for (float f : {0.4f, 0.3f, 0.2f})
            put(f);
        seed.push_back(3);
        for (int i = 0; i < 3; ++i)
            put(1.0f);
        // Three elements of Mu0, two floats each.
        seed.push_back(3);
        for (float f : {1.1f, 1.1f, 1.08f, 1.08f, 1.05f, 1.05f})
            put(f);
        seed.push_back(0); // toe
        // 0 for the first car and 1 for the second, so only the second has NOS and the two floats
        // after it.
        seed.push_back(car);
        if (car) {
            put(0.5f);
            put(5.0f);
        }
    }
    seed.insert(seed.end(), {0, 0, 0, 0x3F}); // weight 0.5
    add(seed.data(), seed.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Reader in(data, size);
    std::string text = kClasses;
    text += Car(in, "first");
    text += Car(in, "second");
    // Read after both cars, so it sits wherever they end. Input that has run out by then gives a
    // weight of 0.
    const float weight = in.Float();
    VaultImages images;
    std::string error;
    bool written = false;
    // The writer can turn the text down by returning false or by throwing. Both only mean that
    // this input makes no vault.
    try {
        written = WriteVault(text, images, error);
    } catch (const std::exception &) {
        written = false;
    }
    if (!written)
        return 0;
    NullGC gc;
    // Both copies must outlive the vault, which works on them in place, so they are freed at the
    // very end.
    void *image = Copy(images.mVault);
    void *dep = Copy(images.mBin);
    Attrib::Vault *v = new Attrib::Vault(Attrib::Database::GetExportPolicies(), 1, image,
                                         static_cast<uint32_t>(images.mVault.size()), 1, &gc, "fuzzcar.vlt");
    uint32_t n = 0;
    // The call is made for the count it stores in n; the images supply a single dependency, at
    // index 0.
    v->GetDependencyList(n);
    if (n)
        v->ResolveDependency(0, dep, static_cast<uint32_t>(images.mBin.size()), 1);
    // An infinite or NaN weight would spoil the blended figures by itself, so 0.5 takes its place.
    if (v->Initialize() && Attrib::Database::sThis)
        Measure(std::isfinite(weight) ? weight : 0.5f);
    // The takedown also runs when Initialize fails. Garbage is collected before and after the
    // release, and the database is checked each time because it may no longer exist.
    v->Clean();
    v->Deinitialize();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    v->Release();
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
    bFree(image);
    bFree(dep);
    return 0;
}
