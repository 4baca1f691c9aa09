/*
 * Mixes two attributes or whole collections by a weight, 0 meaning the start and 1 the end, and
 * also copies and scales single attributes. Blending a collection sizes each blendable attribute
 * with BlendedLength and sends its elements through BlendElement, which picks the value type.
 * BlendWith then decides whether an element is mixed or copied, and the BlendValue overloads do
 * the arithmetic for each type. Database garbage is collected once at the end of either Blend,
 * after the elements have been written.
 */
#include "Physics/AttributeBlending.hpp"

#include "Generated/AttribSys/AttribTypes.hpp"
#include "Math/Spline.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/Core/Curve.hpp"

#include <algorithm>
#include <climits>

namespace Refactor::Physics::Upgrades {

namespace {

using Attrib::Attribute;

constexpr Attrib::Type kFloat = Attrib::StringToKeyConst("float");
constexpr Attrib::Type kInt = Attrib::StringToKeyConst("int");
constexpr Attrib::Type kAxlePair = Attrib::StringToKeyConst("AxlePair");
constexpr Attrib::Type kCurve = Attrib::StringToKeyConst("Curve");
constexpr float kNaturalEnd = 1000.0f;

// Does nothing when no database exists.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
}

// With u = 10, v = 20 and w = 0.25 the result is 12.5. The weight is not clamped, so one outside 0
// to 1 extrapolates.
float Mix(float u, float v, float w) {
    return u * (1.0f - w) + v * w;
}

// The knots a curve can be read at.
int Knots(const Curve &c) {
    // The three arrays are read side by side, so the shortest sets the limit: lengths 8, 8 and 6
    // give 6 knots. The cap below keeps the conversion to int from overflowing.
    const uint32_t n = std::min({c.X.Length(), c.Y.Length(), c.Y2.Length()});
    return static_cast<int>(std::min(n, static_cast<uint32_t>(INT_MAX)));
}

float BlendValue(float u, float v, float w) {
    return Mix(u, v, w);
}

int32_t BlendValue(int32_t u, int32_t v, float w) {
    // The mix is done in float, so integers beyond 2^24 in size may lose their lowest digits.
    return bFloatToInt(Mix(static_cast<float>(u), static_cast<float>(v), w));
}

AxlePair BlendValue(const AxlePair &u, const AxlePair &v, float w) {
    return AxlePair{Mix(u.Front, v.Front, w), Mix(u.Rear, v.Rear, w)};
}

Curve BlendValue(const Curve &u, const Curve &v, float w) {
    Curve r;
    const int nu = Knots(u);
    const int nv = Knots(v);
    // The result gets as many knots as the longer curve, so a blend of 4 and 6 knots has 6.
    const int n = std::max(nu, nv);
    // A failed allocation, or two curves without knots, ends here, before the array pointers are
    // used.
    if (!r.Allocate(static_cast<uint32_t>(n)) || n == 0)
        return r;
    Math::blendSplines(u.X.Data(), u.Y.Data(), u.Y2.Data(), u.xMin, u.xMax, u.yMin, u.yMax, nu, v.X.Data(),
                       v.Y.Data(), v.Y2.Data(), v.xMin, v.xMax, v.yMin, v.yMax, nv, w, r.X.mArray.get(),
                       r.Y.mArray.get(), r.Y2.mArray.get(), r.xMin, r.xMax, r.yMin, r.yMax, n);
    return r;
}

float ScaleValue(float v, float s) {
    return v * s;
}

int32_t ScaleValue(int32_t v, float s) {
    return bFloatToInt(static_cast<float>(v) * s);
}

AxlePair ScaleValue(const AxlePair &v, float s) {
    return AxlePair{v.Front * s, v.Rear * s};
}

// Same ranges and knot positions; the normalised values scaled and the
// spline rebuilt with natural ends.
Curve ScaleValue(const Curve &v, float s) {
    Curve r;
    r.xMin = v.xMin;
    r.xMax = v.xMax;
    r.yMin = v.yMin;
    r.yMax = v.yMax;
    const int n = Knots(v);
    if (!r.Allocate(static_cast<uint32_t>(n)) || n == 0)
        return r;
    float *x = r.X.mArray.get();
    float *y = r.Y.mArray.get();
    for (int i = 0; i < n; ++i) {
        x[i] = v.X.Data()[i];
        y[i] = v.Y.Data()[i] * s;
    }
    // The second derivatives depend on the scaled values, so they are built after the loop;
    // copying the old ones would describe the unscaled curve.
    Math::spline(x, y, n, kNaturalEnd, kNaturalEnd, r.Y2.mArray.get());
    return r;
}

// The element rule with the lengths the two sides count as having.
template <class T, class Mixer>
void BlendWith(const Attribute &a, unsigned int lengthA, const Attribute &b, unsigned int lengthB,
               unsigned int index, Attribute &out, Mixer mix) {
    const bool inA = index < lengthA;
    const bool inB = index < lengthB;
    // With lengths 2 and 4, index 1 is mixed, indices 2 and 3 are copied from b, and index 4
    // writes nothing. An element only a has is not written when out already uses the same storage.
    if (inA && inB)
        out.Set<T>(index, mix(a.Get<T>(index), b.Get<T>(index)));
    else if (inA && a.GetInternalPointer(index) != out.GetInternalPointer(index))
        out.Set<T>(index, a.Get<T>(index));
    else if (inB)
        out.Set<T>(index, b.Get<T>(index));
}

// T selects the BlendValue overload; the weight travels in the lambda so that BlendWith needs to
// know nothing of it.
template <class T>
void BlendLengths(const Attribute &a, unsigned int lengthA, const Attribute &b, unsigned int lengthB,
                  unsigned int index, float w, Attribute &out) {
    BlendWith<T>(a, lengthA, b, lengthB, index, out,
                 [w](const T &u, const T &v) { return BlendValue(u, v, w); });
}

void BlendMember(const Attribute &a, unsigned int lengthA, const Attribute &b, unsigned int lengthB,
                 unsigned int index, float w, Attribute &out, int memberIndex) {
    BlendWith<AxlePair>(a, lengthA, b, lengthB, index, out,
                        [w, memberIndex](const AxlePair &u, const AxlePair &v) {
                            // Only the chosen member is mixed and the other keeps the start's
                            // value: {10, 20} and {30, 60} at 0.5 give {20, 20} for member 0. Any
                            // other index means the rear.
                            return memberIndex == 0 ? AxlePair{Mix(u.Front, v.Front, w), u.Rear}
                                                    : AxlePair{u.Front, Mix(u.Rear, v.Rear, w)};
                        });
}

} // namespace

bool IsBlendableType(Attrib::Type type) {
    return type == kFloat || type == kInt || type == kAxlePair || type == kCurve;
}

unsigned int BlendedLength(unsigned int a, unsigned int b, float w) {
    // A weight outside 0 ... 1 could ask for less than nothing.
    const float n = static_cast<float>(a) * (1.0f - w) + static_cast<float>(b) * w + 0.01f;
    // A NaN weight fails this test too and gives 0.
    return n > 0.0f ? bFloatToUInt(n) : 0u;
}

// A weight above 1 can make the new length exceed both sources: 2 and 4 at 2.0 give 6, but only
// the first 4 elements have anything to blend from.
unsigned int ElementsToBlend(unsigned int n, unsigned int a, unsigned int b) {
    return std::min(n, std::max(a, b));
}

template <class T>
void BlendParts(const Attribute &start_attribute, const Attribute &end_attribute, unsigned int index,
                float weight, Attribute &new_attrib) {
    BlendLengths<T>(start_attribute, start_attribute.GetLength(), end_attribute, end_attribute.GetLength(),
                    index, weight, new_attrib);
}

// The template's body is in this source file, so other sources can link only against the types
// instantiated here; a new value type needs a line of its own.
template void BlendParts<float>(const Attribute &, const Attribute &, unsigned int, float, Attribute &);
template void BlendParts<int32_t>(const Attribute &, const Attribute &, unsigned int, float, Attribute &);
template void BlendParts<AxlePair>(const Attribute &, const Attribute &, unsigned int, float, Attribute &);
template void BlendParts<Curve>(const Attribute &, const Attribute &, unsigned int, float, Attribute &);

void BlendAxlePairs(const Attribute &start_attribute, const Attribute &end_attribute, unsigned int index,
                    float weight, Attribute &new_attrib, int memberIndex) {
    BlendMember(start_attribute, start_attribute.GetLength(), end_attribute, end_attribute.GetLength(), index,
                weight, new_attrib, memberIndex);
}

void BlendElement(const Attribute &a, unsigned int lengthA, const Attribute &b, unsigned int lengthB,
                  unsigned int index, int memberIndex, float blending, Attribute &out) {
    // The start's type decides for both sides, so the end attribute must hold the same type. A
    // type matched by no branch leaves out unchanged.
    const Attrib::Type type = a.GetType();
    if (type == kAxlePair && memberIndex == kWholeValue)
        BlendLengths<AxlePair>(a, lengthA, b, lengthB, index, blending, out);
    else if (type == kAxlePair)
        BlendMember(a, lengthA, b, lengthB, index, blending, out, memberIndex);
    else if (type == kInt)
        BlendLengths<int32_t>(a, lengthA, b, lengthB, index, blending, out);
    else if (type == kFloat)
        BlendLengths<float>(a, lengthA, b, lengthB, index, blending, out);
    else if (type == kCurve)
        BlendLengths<Curve>(a, lengthA, b, lengthB, index, blending, out);
}

void Blend(const Attribute &start_attribute, const Attribute &end_attribute,
           unsigned int attributeElementIndex, int memberIndex, float blending, Attribute &modified_attribute,
           Attribute *) {
    BlendElement(start_attribute, start_attribute.GetLength(), end_attribute, end_attribute.GetLength(),
                 attributeElementIndex, memberIndex, blending, modified_attribute);
    // Each call collects garbage over the database; the collection version below calls
    // BlendElement directly and so collects just once.
    CollectGarbage();
}

Attrib::Instance Blend(const Attrib::Instance &collection_start, const Attrib::Instance &collection_end,
                       float performance) {
    // The exact ends return the given collection without building a working copy. At 1 this
    // includes the end's attributes of types that cannot be blended, while at any weight in
    // between those keep the start's values.
    if (performance == 0.0f)
        return collection_start;
    if (performance == 1.0f)
        return collection_end;
    Attrib::Instance working(collection_start);
    // The working instance is made dynamic before attributes are added and resized; one that is
    // dynamic already is used as it is.
    if (!working.IsDynamic()) {
        const Attrib::Key classKey = collection_start.GetClass();
        working.ModifyInternal(
            classKey, Attrib::Instance::GUKeyInternal(classKey, "DynamicCollectionFromUpgrading"), 0);
    }
    // Only the start's keys are visited, so an attribute found in the end collection alone does
    // not enter the blend.
    for (Attrib::AttributeIterator it = collection_start.Iterator(); it.Valid(); it.Advance()) {
        const Attrib::Key key = it.GetKey();
        const Attribute x = collection_start.Get(key);
        if (!IsBlendableType(x.GetType()))
            continue;
        const Attribute y = collection_end.Get(key);
        const unsigned int n = BlendedLength(x.GetLength(), y.GetLength(), performance);
        // The attribute is added before it is fetched, and given its length before any element is
        // set.
        working.Add(key, n);
        Attribute out = working.Get(key);
        out.SetLength(n);
        for (unsigned int i = 0, m = ElementsToBlend(n, x.GetLength(), y.GetLength()); i < m; ++i)
            BlendElement(x, x.GetLength(), y, y.GetLength(), i, kWholeValue, performance, out);
    }
    CollectGarbage();
    return working;
}

// The early return asks for a non-null pointer first, because two null pointers would compare
// equal without the attributes sharing any storage.
template <class T> void CopyValue(const Attribute &source, Attribute &destination) {
    // A collection copied onto itself (one worked on in place) stays.
    if (source.GetInternalPointer(0) && source.GetInternalPointer(0) == destination.GetInternalPointer(0))
        return;
    const unsigned int n = source.GetLength();
    // The destination takes the source's length before the loop, so every index written exists; an
    // empty source leaves it empty.
    destination.SetLength(n);
    for (unsigned int i = 0; i < n; ++i)
        destination.Set<T>(i, source.Get<T>(i));
}

template void CopyValue<float>(const Attribute &, Attribute &);
template void CopyValue<int32_t>(const Attribute &, Attribute &);
template void CopyValue<AxlePair>(const Attribute &, Attribute &);
template void CopyValue<Curve>(const Attribute &, Attribute &);

// Reads and rewrites one element in place, so repeated calls multiply up: 2 and then 3 scale by 6.
// No length is checked here, so the index must lie within the attribute.
template <class T> void Scale(Attribute &attrib, unsigned int index, float scaler) {
    attrib.Set<T>(index, ScaleValue(attrib.Get<T>(index), scaler));
}

template void Scale<float>(Attribute &, unsigned int, float);
template void Scale<int32_t>(Attribute &, unsigned int, float);
template void Scale<AxlePair>(Attribute &, unsigned int, float);
template void Scale<Curve>(Attribute &, unsigned int, float);

// The pair is read, changed in one member and stored whole: {10, 20} with member 1 and a scaler of
// 1.5 becomes {10, 30}.
void ScaleAxlePair(Attribute &attrib, unsigned int index, int memberIndex, float scaler) {
    AxlePair v = attrib.Get<AxlePair>(index);
    (memberIndex == 0 ? v.Front : v.Rear) *= scaler;
    attrib.Set<AxlePair>(index, v);
}

} // namespace Refactor::Physics::Upgrades
