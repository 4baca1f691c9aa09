/*
 * Plays a take by laying pointers over its packed data block and turning the stored keys into
 * current Values for a position t from 0 to 1. SetData links a block and evaluates it; after that
 * SetParameter finds each channel's interval, rebuilds the cubics when the interval changes and
 * samples them. If the assembly channel has intervals, it picks a sub-take from the same group,
 * whose data then drives the other channels. The pointers lead into the block itself, so it must
 * stay in memory while it is linked.
 */
#include "ICE/runtime/common/ICETake.hpp"

#include "Nokra/FastMem.hpp"

ICETake::ICETake() {
    for (ICEChannel &c : Channels)
        c.Init();
}

void *ICETake::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ICETake");
}
void ICETake::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICETake");
}

// With sub set, the assembly channel and its elements stay linked to the main take, which goes on
// deciding what the sub-take plays.
void ICETake::SetDataPointers(ICETakeData *td, bool sub) {
    if (!td) {
        for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
            if (!(sub && c == eICE_CHANNEL_ASSEMBLY))
                Channels[c].Init();
        for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
            const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
            if (sub && d && d->nChannelNumber == eICE_CHANNEL_ASSEMBLY)
                continue;
            ElementData[e] = nullptr;
            Values[e].UnsignedInt = 0;
        }
    } else {
        // The block holds the header, the key indices of all channels, the parameters of all
        // channels, padding to 4 bytes, then the element data in element order. A channel of 4
        // intervals stores 2 key indices and 3 parameters, 10 bytes in all.
        uint8_t *base = reinterpret_cast<uint8_t *>(td);
        uint32_t indices = kICETakeHeaderSize;
        uint32_t params = indices;
        for (const ICEElementCount &c : td->ElementCounts)
            params += 2u * (c.nIntervals > 2 ? c.nIntervals - 2u : 0u);
        uint32_t data = params;
        for (const ICEElementCount &c : td->ElementCounts)
            data += 2u * (c.nIntervals > 1 ? c.nIntervals - 1u : 0u);
        data = (data + 3) & ~3u;
        for (int c = 0; c < eICE_NUM_CHANNELS; ++c) {
            const ICEElementCount &n = td->ElementCounts[c];
            if (!(sub && c == eICE_CHANNEL_ASSEMBLY)) {
                ICEChannel &ch = Channels[c];
                ch.nKeys = n.nKeys;
                ch.nIntervals = n.nIntervals;
                ch.pKeyIndices = reinterpret_cast<const uint16_t *>(base + indices);
                ch.pParameters = reinterpret_cast<const ICEParameter *>(base + params);
            }
            // The offsets also advance past a skipped assembly channel, or the channels after it
            // would read the wrong bytes.
            indices += 2u * (n.nIntervals > 2 ? n.nIntervals - 2u : 0u);
            params += 2u * (n.nIntervals > 1 ? n.nIntervals - 1u : 0u);
        }
        for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
            const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
            if (!d)
                continue;
            const ICEElementCount &n = td->ElementCounts[d->nChannelNumber];
            if (!(sub && d->nChannelNumber == eICE_CHANNEL_ASSEMBLY))
                ElementData[e] = base + data;
            // A channel without intervals takes no room, so its elements point at whatever
            // follows. GetValueCount gives 0 for them, which keeps GetValue and SetValue from
            // touching those bytes.
            if (n.nIntervals)
                data += d->GetDataSize(d->nElementType == eICE_KEY ? n.nKeys : n.nIntervals);
        }
    }
    // Linking a main take drops the sub-take, so SetSubTake cannot mistake an old one for the take
    // it wants.
    pSubTakeData = td && sub ? td : nullptr;
    if (!sub)
        pTakeData = td;
}

int ICETake::GetValueCount(int element) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return 0;
    const ICEChannel &c = Channels[d->nChannelNumber];
    if (c.nIntervals == 0)
        return 0;
    return d->nElementType == eICE_KEY ? c.nKeys : c.nIntervals;
}

ICEValue ICETake::GetValue(int element, uint16_t index) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return ICEValue{};
    // A value the channel does not hold reads as the default.
    if (!ElementData[element] || index >= GetValueCount(element))
        return d->vDefaultValue;
    return d->GetValue(ElementData[element], index);
}

// Writes through to the linked block, so the change outlives this object. An index out of range is
// ignored.
void ICETake::SetValue(int element, uint16_t index, ICEValue value) {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (d && ElementData[element] && index < GetValueCount(element))
        d->SetValue(ElementData[element], index, value);
}

float ICETake::GetValueFloat(int element) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return 0.0f;
    return d->IsFloatType() ? Values[element].Float : static_cast<float>(Values[element].SignedInt);
}

float ICETake::GetValueFloat(int element, uint16_t index) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return 0.0f;
    const ICEValue v = GetValue(element, index);
    return d->IsFloatType() ? v.Float : static_cast<float>(v.SignedInt);
}

int ICETake::GetValueInt(int element) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    return d->IsFloatType() ? ICE::RoundHalfUp(Values[element].Float) : Values[element].SignedInt;
}

int ICETake::GetValueInt(int element, uint16_t index) const {
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(element);
    if (!d)
        return 0;
    const ICEValue v = GetValue(element, index);
    return d->IsFloatType() ? ICE::RoundHalfUp(v.Float) : v.SignedInt;
}

// Slope of a key element at the start (dir 0) or end (dir 1) of interval i, per unit of that
// interval. It reads mVal and mValDesired from the cubic, so both must be stored before the call.
float ICETake::GetSlope(int e, int channel, int i, int dir) {
    if (e < 0 || e >= eICE_NUM_KEY_ELEMENTS)
        return 0.0f;
    const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
    const ICE::Cubic1D &f = Cubics[e];
    float s = f.mValDesired - f.mVal;
    // The plain difference at both ends makes the cubic a straight line.
    if (!d || d->nCubicLinear == kICENoElement || GetValueInt(d->nCubicLinear, static_cast<uint16_t>(i)) <= 0)
        return s;
    const ICEChannel &c = Channels[channel];
    const int j = dir ? i + 1 : i - 1;
    // Interval i runs from its key index to the next one, so a neighbour is blended in only if it
    // shares the key between them. Across a cut the slope ignores it.
    if (j >= 0 && j < c.nIntervals &&
        (dir ? c.GetKeyIndex(j) == c.GetKeyIndex(i) + 1 : c.GetKeyIndex(j) + 1 == c.GetKeyIndex(i))) {
        const uint16_t kj = static_cast<uint16_t>(c.GetKeyIndex(j));
        const float n = GetValueFloat(e, static_cast<uint16_t>(kj + 1)) - GetValueFloat(e, kj);
        const float si = c.GetIntervalSize(i), sj = c.GetIntervalSize(j);
        float a = 1.0f, b = 0.0f;
        // Each difference is weighted by the other interval's width, and the neighbour's is then
        // rescaled by si / sj to this interval's units. With si = 0.2, sj = 0.6, s = 10 and n = 30
        // this gives 7.5 + 2.5 = 10, as both move at the same speed.
        if (si + sj > 0.00001f) {
            a = sj / (si + sj);
            b = 1.0f - a;
        }
        if (sj > 0.00001f)
            b = b * si / sj;
        s = s * a + b * n;
    }
    if (d->nTangentScale != kICENoElement)
        s *= GetValueFloat(d->nTangentScale, static_cast<uint16_t>(c.GetKeyIndex(i) + dir));
    return s;
}

// force is needed once the data pointers have changed, since the interval number can stay the same
// while the keys under it differ.
bool ICETake::SetParameter(int channel, bool force, float t) {
    ICEChannel &c = Channels[channel];
    float start, end;
    const bool changed = c.SetParameter(t, &start, &end);
    const ICEChannelDescription &cd = ICEChannelDescriptions[channel];
    if (changed || force) {
        if (c.nIntervals && c.nCurrentInterval != ICEChannel::kNone) {
            const int i = c.nCurrentInterval;
            const uint16_t k = static_cast<uint16_t>(c.GetKeyIndex(i));
            for (int n = 0; n < cd.NumKeyElements; ++n) {
                const int e = cd.KeyElements[n];
                if (e < 0 || e >= eICE_NUM_KEY_ELEMENTS)
                    continue;
                ICE::Cubic1D &f = Cubics[e];
                f.mVal = GetValueFloat(e, k);
                f.mValDesired = GetValueFloat(e, static_cast<uint16_t>(k + 1));
                f.mDVal = GetSlope(e, channel, i, 0);
                f.mDValDesired = GetSlope(e, channel, i, 1);
                f.MakeCoeffs();
            }
        } else {
            for (int n = 0; n < cd.NumKeyElements; ++n) {
                const int e = cd.KeyElements[n];
                if (e < 0 || e >= eICE_NUM_KEY_ELEMENTS)
                    continue;
                ICE::Cubic1D &f = Cubics[e];
                // Equal ends and zero slopes make a constant cubic, so the sampling below needs no
                // special case for an empty channel.
                f.mVal = f.mValDesired = TheICEElementManager.GetElementDescByIndex(e)->GetValueFloat(2);
                f.mDVal = f.mDValDesired = 0.0f;
                f.MakeCoeffs();
            }
        }
        // These values hold for a whole interval, so they are read here and not sampled below.
        for (int n = 0; n < cd.NumIntervalElements; ++n) {
            const int e = cd.IntervalElements[n];
            Values[e] = GetValue(e, c.nCurrentInterval);
        }
    }
    // A zero-width interval (the last one, starting at 1) holds its first key.
    const float width = end - start;
    const float u = width > 0.0f ? (t - start) / width : 0.0f;
    for (int n = 0; n < cd.NumKeyElements; ++n) {
        const int e = cd.KeyElements[n];
        if (e < 0 || e >= eICE_NUM_KEY_ELEMENTS)
            continue;
        const float v = Cubics[e].GetVal(u);
        if (TheICEElementManager.GetElementDescByIndex(e)->IsFloatType())
            Values[e].Float = v;
        else
            Values[e].SignedInt = ICE::RoundHalfUp(v);
    }
    return changed;
}

// The result reports a change of assembly interval only. Takes played without that channel return
// false even when their values moved.
bool ICETake::SetParameter(float t, bool force, bool noSub) {
    t = ICE::Clamp(t, 0.0f, 1.0f);
    if (!force && t == fParameter)
        return false;
    fParameter = t;
    if (Channels[eICE_CHANNEL_ASSEMBLY].nIntervals && !noSub) {
        const bool changed = SetParameter(eICE_CHANNEL_ASSEMBLY, true, t);
        // Without a sub-take the other channels are not evaluated and keep their last values; only
        // the shake is silenced.
        if (Values[eICE_INTERVAL_CONTAINS_SUBTAKE].UnsignedInt == 0) {
            Values[eICE_KEY_SHAKE_AMPLITUDE].Float = 0.0f;
            Values[eICE_KEY_SHAKE_FREQUENCY].Float = 0.0f;
            return changed;
        }
        // No reset here, as that would evaluate the whole take at 0 and lose t.
        SetSubTake(Values[eICE_INTERVAL_TAKE_NUMBER].SignedInt, false);
        float p = t;
        if (pSubTakeData) {
            const ICEChannel &a = Channels[eICE_CHANNEL_ASSEMBLY];
            // Position in the sub-take, scaled by the ratio of lengths. With lengths 20 and 5, a
            // start of 0.25 and an assembly interval beginning at 0.5, t = 0.6 gives 0.25 + 4 *
            // 0.1 = 0.65.
            p = Values[eICE_INTERVAL_TAKE_START].Float;
            // A sub-take of no length holds its start.
            if (pSubTakeData->Length > 0.0f && pTakeData)
                p += pTakeData->Length / pSubTakeData->Length * (t - a.GetIntervalStart(a.nCurrentInterval));
        }
        // A sub-take shorter than its interval holds its end.
        fSubParameter = ICE::Clamp(p, 0.0f, 1.0f);
        // A new assembly interval may have linked another sub-take, so changed counts as force for
        // the other channels.
        for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
            if (c != eICE_CHANNEL_ASSEMBLY)
                SetParameter(c, changed || force, fSubParameter);
        return changed;
    }
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
        SetParameter(c, force, t);
    return false;
}

void ICETake::SetSubTake(int n, bool reset) {
    ICEGroup *group = pTakeData ? pTakeData->Group.get() : nullptr;
    if (!group || (pSubTakeData && group->GetTakeNumber(pSubTakeData) == n))
        return;
    ICETakeData *take = group->GetTake(n);
    // A number the group cannot supply leaves the earlier sub-take linked.
    if (!take)
        return;
    SetDataPointers(take, true);
    if (reset)
        SetParameter(0.0f, true, false);
}

// The evaluation is forced because t may equal the old fParameter, and SetParameter would then
// return with the former take's values still in place.
void ICETake::SetData(ICETakeData *td, float t) {
    SetDataPointers(td, false);
    SetParameter(t, true, false);
}
