#pragma once
// Computing new attribute values from stored ones, element by element: a
// value between a start and an end attribute, a copy, a scaled value, for
// the value types of physics data (float, int32, AxlePair, Curve), and the
// blend of a whole collection into a run-time child. Only attributes held
// by a run-time collection are ever written.

#include "AttribSys/AttribInstance.hpp"

namespace Refactor::Physics::Upgrades {

// The member index that selects a whole axle pair.
constexpr int kWholeValue = -1;

// Element count of a blend of lengths a and b by weight w.
unsigned int BlendedLength(unsigned int a, unsigned int b, float w);
// How many of the n elements of such a blend can be written: neither side
// has an element beyond its length.
unsigned int ElementsToBlend(unsigned int n, unsigned int a, unsigned int b);

// Element index of the output: the blend of a and b when both have it, the
// one that has it otherwise, nothing when neither does.
template <class T>
void BlendParts(const Attrib::Attribute &start_attribute, const Attrib::Attribute &end_attribute,
                unsigned int index, float weight, Attrib::Attribute &new_attrib);
// As BlendParts for axle pairs, blending only Front (member 0) or Rear.
void BlendAxlePairs(const Attrib::Attribute &start_attribute, const Attrib::Attribute &end_attribute,
                    unsigned int index, float weight, Attrib::Attribute &new_attrib, int memberIndex);

// By the type of the start attribute; other types (a missing attribute
// included) are left alone.
void Blend(const Attrib::Attribute &start_attribute, const Attrib::Attribute &end_attribute,
           unsigned int attributeElementIndex, int memberIndex, float blending,
           Attrib::Attribute &modified_attribute, Attrib::Attribute *sendback_attribute);
// The same dispatch with the lengths the start and end count as having
// (the start attribute may be the output already resized).
void BlendElement(const Attrib::Attribute &start_attribute, unsigned int startLength,
                  const Attrib::Attribute &end_attribute, unsigned int endLength, unsigned int index,
                  int memberIndex, float blending, Attrib::Attribute &modified_attribute);

// The start collection blended toward the end one: weight 0 and 1 give the
// start and the end instance themselves, any other weight a run-time child
// of the start collection holding the blended values.
Attrib::Instance Blend(const Attrib::Instance &collection_start, const Attrib::Instance &collection_end,
                       float performance);

// Every element of the source (curves cloned), at the source's length.
template <class T> void CopyValue(const Attrib::Attribute &source, Attrib::Attribute &destination);
// One element times the factor; a curve's normalised values are scaled.
template <class T> void Scale(Attrib::Attribute &attrib, unsigned int index, float scaler);
// One member of one pair: Front for member 0, Rear for any other.
void ScaleAxlePair(Attrib::Attribute &attrib, unsigned int index, int memberIndex, float scaler);

// The value types told apart by the blending code.
bool IsBlendableType(Attrib::Type type);

} // namespace Refactor::Physics::Upgrades
