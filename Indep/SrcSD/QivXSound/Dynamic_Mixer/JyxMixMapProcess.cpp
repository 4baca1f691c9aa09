// One frame of the prepared mix map: curves, mix controls, 3D controls,
// event envelopes, sub and master channels, then the outputs. Levels are
// hundredths of a decibel, gains Q15, products 32-bit shifted right by 15.

#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixMap.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"

namespace {

// Event times are stored as counts of frames at 60 a second. This turns them into milliseconds,
// whatever the real frame time is.
constexpr float kMsPerFrame = 16.66667f;
// The share of the remaining distance to the target that the Doppler covers per call. It is not
// scaled by the frame time, so the smoothing is faster at higher frame rates.
constexpr float DOPPLER_SMOOTHING_FACTOR = 0.2f;

int Limit(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

int64_t Limit64(int64_t v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A value a sound object wrote, as the Q15 gain it stands for.
int Q15(int v) {
    return Limit(v, 0, 32767);
}

int Read(uint32_t offset) {
    // A reference that gives no pointer reads as 0.
    const int *p = bPtr32<int>{offset}.get();
    return p ? *p : 0;
}

// The Q15 product of a control's expanded scale entries.
int ScaleProduct(const MixRefWord *scales, int count) {
    // Starts at unity, so a control without scales, or with a null array, keeps its level but for
    // rounding. Q15 holds each factor in 0 to 32767, so a product is at most 32767 * 32767 and
    // fits in 32 bits. Each step rounds down: unity times unity gives 32766.
    int s = 32767;
    for (int k = 0; k < count && scales; ++k)
        s = (s * Q15(Read(scales[k]))) >> 15;
    return s;
}

float FieldMs(int32_t field) {
    // Bits 0-11 hold the frame count, so 6 stands for about 100 ms and the longest time is 4095
    // frames, about 68 seconds.
    return static_cast<float>(field & 0xFFF) * kMsPerFrame;
}

eMIXTABLEID FieldShape(int32_t field) {
    // Bits 12-15 hold the shape, next to the time in the same word: 0x3006 is shape 3 over 6
    // frames.
    return static_cast<eMIXTABLEID>((field >> 12) & 0xF);
}

float Progress(float e, float s, float t) {
    // Gives the progress from s to t, not from zero, because a stage may be entered part way. With
    // s = 50 and t = 100, an elapsed time of 75 gives 0.5. An empty span would divide by zero, so
    // it returns the plain difference instead.
    return t - s > 0.0f ? (e - s) / (t - s) : e - s;
}

float Shape(eMIXTABLEID shape, float f) {
    return JyxMixShape::GetFloatCurveOutput(shape, f);
}

// Both times go back to zero so that the next attack starts from the beginning and from silence.
void Reset(stEvtMixCtlUniqueData &u) {
    u.eCurrentStage = eEnvelopeStage_Off;
    u.msStageElapsed = 0.0f;
    u.msStart = 0.0f;
    u.qStart = 0;
    u.qoutput = 0;
    u.output = 0;
}

} // namespace

void JyxMixMap::ProcessMixMap(float dt, int camState) {
    // The previous camera state must be saved before the new one is stored, as Update3DMixCtls
    // compares the two to detect a change.
    m_PrevCamState = m_CurCamState;
    m_CurCamState = camState;
    m_fDeltaTime = dt;
    m_msDeltaTime = dt * 1000.0f;
    // The order matters because each step reads what earlier ones wrote in this frame. Mix
    // controls take the curves' Q15 results, channels add up levels through their connected
    // references, and the final step writes the outputs from the master levels. Moving a step
    // forward would make it work with the last frame's values.
    UpdateCurves();
    UpdateMixCtls();
    Update3DMixCtls();
    UpdateEvtMixCtls();
    UpdateSubChannels();
    UpdateMasterChannels();
    MixMasterChannels();
}

void JyxMixMap::UpdateCurves() {
    // Records are grouped by shape and don't store it, so the bucket index itself is the shape
    // handed to GetCurveOutput. A record placed in the wrong bucket would be computed with the
    // wrong curve.
    for (int b = 0; b < kShapeBuckets; ++b) {
        stCurveDataProc *c = m_pCurveDataArray + mCurveBucketStart[b];
        for (int k = 0; k < m_CurveProcsTotal[b][1]; ++k, ++c) {
            // An unconnected curve is evaluated at 0 rather than skipped, so its outputs stay
            // defined.
            const int *in = c->pInputParam.get();
            c->Q15Output = JyxMixShape::GetCurveOutput(static_cast<eMIXTABLEID>(b), in ? *in : 0, false);
            c->dBOutput = JyxMixShape::GetdBFromQ15(c->Q15Output);
        }
    }
}

void JyxMixMap::UpdateMixCtls() {
    for (int k = 0; k < m_nAssignedMixCtlProc; ++k) {
        const stMixCtlProc &p = m_pMixCtlProc[k];
        const stMixCtlSharedData &s = *p.psdata;
        stMixCtlUniqueData &u = *p.pudata;
        const int q = u.pstCurveData ? u.pstCurveData->Q15Output : 0;
        // The ratio sets how far the curve can pull the gain below unity. With a ratio of 16384, a
        // curve at 0 gives 32767 - 16383 = 16384, about half gain, while a curve at 32767 stays at
        // unity for any ratio. The offset is added after the change to decibels.
        const int level = JyxMixShape::GetdBFromQ15(32767 - (((32767 - q) * s.nRatio) >> 15)) + s.nOffset;
        // The top byte counts the expanded entries that ppScaleRatios points at; the file's own
        // count of references is in bits 16-20.
        const int count = static_cast<int>(s.pstMixCtlParms->nUScaleCntSwing >> 24);
        // The scales multiply the level in hundredths of a decibel, not the gain. A scale of 16384
        // turns -1200 into -600, and a scale of 0 gives 0, which is no change rather than silence.
        u.CmpdBOut = (ScaleProduct(u.ppScaleRatios, count) * level) >> 15;
    }
}

void JyxMixMap::Update3DMixCtls() {
    // The camera block is part of the shared record, so it is chosen once per control and only
    // when the camera changes. The current state starts at -1, so the first frame with a camera
    // state of 0 or more makes the first choice.
    if (m_CurCamState != m_PrevCamState)
        for (int k = 0; k < m_Assigned3DShared; ++k) {
            st3DMixCtlSharedData &s = m_p3DMixCtlData_S[k];
            const int blocks = Num3DCameraBlocks(s.pMapParams[0]);
            // The camera blocks follow directly after the record's single identity word.
            const auto *first = reinterpret_cast<const st3DStateParams *>(s.pMapParams + 1);
            const st3DStateParams *match = nullptr, *fallback = nullptr;
            // An exact match ends the search, and otherwise the first block for camera state 0
            // serves. With blocks for 0 and 2, camera 2 takes its own and camera 3 takes the block
            // for 0. If neither is found, the earlier pointer stays.
            for (int b = 0; b < blocks && !match; ++b) {
                const int cam = static_cast<int>((first[b].n3DSTATEINFOID >> 24) & 0xF);
                if (cam == m_CurCamState)
                    match = &first[b];
                if (cam == 0 && !fallback)
                    fallback = &first[b];
            }
            if (match || fallback)
                s.pCurStateParams = match ? match : fallback;
            s.PrevCamState = m_PrevCamState;
            s.CurCamState = m_CurCamState;
            s.msSinceCamTrans = 0;
        }
    for (int k = 0; k < m_nAssigned3DProc; ++k) {
        const st3DStateParams &B = *m_p3DMixCtlProc[k].p3DMixCtlData_S->pCurStateParams;
        st3DMixCtlUniqueData &u = *m_p3DMixCtlProc[k].p3DMixCtlData_U;
        int *I = bPtr32<int>{u.pInputs}.get();
        // The test against DUMMYINPUT must come before the read of I[15]: unresolved references
        // point at that single int, and word 15 would lie beyond it. Bit 0 of word 15 marks the
        // source as active.
        if (!I || I == &DUMMYINPUT || !(I[15] & 1)) {
            // An inactive source drops the Doppler at once instead of easing it, so the next start
            // does not glide from an old pitch.
            u.DopplerCents = 0;
            u.dBRolloff = -10000;
            u.q15Rolloff = 0;
            u.azimuth = 0;
            continue;
        }
        const uint32_t info = B.n3DSTATEINFOID;
        const uint32_t distanceSource = (info >> 12) & 0xF, azimuthSource = (info >> 8) & 0xF;
        // Distances arrive in hundredths. Source 0 reads word 1 and source 1 reads word 0; any
        // other source gives -1, which the clamps below raise to the minimum distance.
        const float d = distanceSource == 0   ? static_cast<float>(I[1]) / 100.0f
                        : distanceSource == 1 ? static_cast<float>(I[0]) / 100.0f
                                              : -1.0f;
        const int a = azimuthSource == 0 ? I[3] : azimuthSource == 1 ? I[2] : 0;
        u.azimuth = a;
        // A full turn is 65536 steps, so the top two of the 16 bits pick the quadrant and p is the
        // position inside it. An azimuth of 20000 is in quadrant 1 at 20000 - 16384 = 3616.
        const int quadrant = (a >> 14) & 3;
        const int p = Limit(a - 16384 * quadrant, 0, 16383);
        const uint32_t ranges[4] = {B.nQ0MinMax, B.nQ1MinMax, B.nQ2MinMax, B.nQ3MinMax};
        const uint32_t curves = B.nCURVEID_DOPPLER;
        // Shapes of the front, right, rear and left directions.
        const eMIXTABLEID shapes[4] = {
            static_cast<eMIXTABLEID>((curves >> 28) & 0xF), static_cast<eMIXTABLEID>((curves >> 16) & 0xF),
            static_cast<eMIXTABLEID>((curves >> 24) & 0xF), static_cast<eMIXTABLEID>((curves >> 20) & 0xF)};
        // The rolloff blends the two directions that enclose the source. The mask wraps the last
        // quadrant back to the first, so quadrant 3 lies between left and front.
        const int start = quadrant, end = (quadrant + 1) & 3;
        const float minS = static_cast<float>(ranges[start] & 0x7FFF),
                    maxS = static_cast<float>((ranges[start] >> 16) & 0x7FFF);
        const float minE = static_cast<float>(ranges[end] & 0x7FFF),
                    maxE = static_cast<float>((ranges[end] >> 16) & 0x7FFF);
        // The source is cut off only when it is beyond both directions' maximums. If it is past
        // just one of them, that distance is clamped and the blend still runs. The azimuth was
        // stored above, so it stays current even for a source out of range.
        if (d > maxS && d > maxE) {
            u.DopplerCents = 0;
            u.dBRolloff = -10000;
            u.q15Rolloff = 0;
            continue;
        }
        // Each direction measures the same distance on its own range. At a distance of 30, a range
        // of 10 to 50 gives 0.5, while a range of 30 to 80 gives 0.
        const float dS = d < minS ? minS : d > maxS ? maxS : d;
        const float dE = d < minE ? minE : d > maxE ? maxE : d;
        const float tS = maxS - minS > 0.0f ? (dS - minS) / (maxS - minS) : 0.0f;
        const float tE = maxE - minE > 0.0f ? (dE - minE) / (maxE - minE) : 0.0f;
        int distances[2] = {bFloatToInt(tS * 32767.0f), bFloatToInt(tE * 32767.0f)};
        u.q15Rolloff = JyxMixShape::GetAzimShapeOutput(shapes[start], shapes[end], distances, p);
        u.dBRolloff = JyxMixShape::GetdBFromQ15(u.q15Rolloff);
        const int reference = static_cast<int>(curves & 0xFFFF);
        if (reference == 0)
            continue;
        const bool player = distanceSource == 1;
        const float v = static_cast<float>(player ? I[13] : I[14]) / 100.0f;
        // Each of the two velocity sources has its own flag in word 15, so clearing one leaves the
        // other as it was.
        const int flag = player ? static_cast<int>(0x80000000u) : 0x40000000;
        int target;
        if (I[15] & flag) {
            // The flag works for one reading: it forces a target of 0 instead of the velocity's
            // pitch and is then cleared in the source's own block.
            I[15] &= ~flag;
            target = 0;
        } else {
            const float R = static_cast<float>(reference);
            // The pitch ratio is R / (R + v), so a positive v lowers the pitch: 340 and 34 give
            // 340 / 374, about 0.909. A sum of zero or less has no usable ratio, and D = R then
            // gives a ratio of 1.
            float D = R + v;
            if (D <= 0.0f)
                D = R;
            target = JyxMixShape::GetCentsFromPitchMult(R / D);
        }
        // The stored value moves a fifth of the way to the target: from 0 towards 100 it goes to
        // 20 and then 36.
        u.DopplerCents += bFloatToInt(static_cast<float>(target - u.DopplerCents) * DOPPLER_SMOOTHING_FACTOR);
    }
}

void JyxMixMap::UpdateAREvent(stEvtMixCtlProc &p, bool triggered) {
    const stMixEvtParams &E = *p.pData_S->pMapParms;
    stEvtMixCtlUniqueData &u = *p.pData_U;
    const float A = FieldMs(E.nParam_00), R = FieldMs(E.nParam_02);
    // Without this bit, a trigger during the release is ignored until the envelope is off.
    const bool retrigger = (E.nEVTCTLID & EVTID_RETRIGGERABLE_CONTROL) != 0;
    // A stage that ends hands over to the next in the same frame, so stages of zero length cost no
    // frame. The limit is needed because the loop may not settle: with an attack of zero, a
    // trigger that stays set and retriggering allowed, release and attack would hand over to each
    // other without end.
    for (int pass = 0; pass < 8; ++pass) {
        switch (u.eCurrentStage) {
        case eEnvelopeStage_Off:
            // The caller skips idle envelopes without a trigger, so reaching this case means that
            // a trigger has come.
            u.eCurrentStage = eEnvelopeStage_Attack;
            continue;
        case eEnvelopeStage_Attack:
            if (u.msStageElapsed < A) {
                // The rise starts from qStart, not from 0, so a restarted attack continues from
                // the level the release had reached.
                const float f = Progress(u.msStageElapsed, u.msStart, A);
                u.qoutput = u.qStart + bFloatToInt(static_cast<float>(32767 - u.qStart) *
                                                   Shape(FieldShape(E.nParam_00), f));
                return;
            }
            u.eCurrentStage = eEnvelopeStage_Release;
            u.qStart = 32767;
            u.msStageElapsed = u.msStart = 0.0f;
            continue;
        default:
            // The end of the release is tested before the trigger. An envelope that has run out
            // therefore turns off for this frame, and a trigger still set starts a new attack on
            // the next one.
            if (u.msStageElapsed >= R) {
                Reset(u);
                return;
            }
            if (triggered && retrigger) {
                u.eCurrentStage = eEnvelopeStage_Attack;
                // Enters the attack at the point that matches what is left of the release. With R
                // = 200, A = 100 and 50 ms elapsed, it starts at 100 * 150 / 200 = 75, leaving 25
                // ms to reach full level. A release shorter than a frame skips the attack, which
                // also avoids dividing by a zero R.
                u.msStart = u.msStageElapsed = R < kMsPerFrame ? A : A * (R - u.msStageElapsed) / R;
                u.qStart = u.qoutput;
                continue;
            }
            {
                const float f = Progress(u.msStageElapsed, u.msStart, R);
                u.qoutput = u.qStart - bFloatToInt(static_cast<float>(u.qStart) *
                                                   Shape(FieldShape(E.nParam_02), 1.0f - f));
            }
            return;
        }
    }
}

void JyxMixMap::UpdateASREvent(stEvtMixCtlProc &p, bool triggered) {
    const stMixEvtParams &E = *p.pData_S->pMapParms;
    stEvtMixCtlUniqueData &u = *p.pData_U;
    const float A = FieldMs(E.nParam_00), H = FieldMs(E.nParam_01), R = FieldMs(E.nParam_02);
    // With this bit the trigger's length drives the envelope: it sustains while the trigger is set
    // and releases when it falls. Without it, the sustain lasts for the time H and an earlier fall
    // of the trigger changes nothing.
    const bool hold = (E.nEVTCTLID & EVTID_TRIGGERED_FINISH_MASK) != 0;
    const bool retrigger = (E.nEVTCTLID & EVTID_RETRIGGERABLE_CONTROL) != 0;
    for (int pass = 0; pass < 8; ++pass) {
        switch (u.eCurrentStage) {
        case eEnvelopeStage_Off:
            u.eCurrentStage = eEnvelopeStage_Attack;
            continue;
        case eEnvelopeStage_Attack:
            if (hold && !triggered) {
                u.eCurrentStage = eEnvelopeStage_Release;
                // Shortens the release by the part of the attack that was not reached. With A =
                // 100, R = 200 and 25 ms elapsed, the release starts at 200 * 75 / 100 = 150, so
                // 50 ms remain. An attack shorter than a frame starts at R, which ends the
                // envelope in the next pass.
                u.msStart = u.msStageElapsed = A < kMsPerFrame ? R : R * (A - u.msStageElapsed) / A;
                u.qStart = u.qoutput;
                continue;
            }
            if (u.msStageElapsed < A) {
                const float f = Progress(u.msStageElapsed, u.msStart, A);
                u.qoutput = u.qStart + bFloatToInt(static_cast<float>(32767 - u.qStart) *
                                                   Shape(FieldShape(E.nParam_00), f));
                return;
            }
            u.eCurrentStage = eEnvelopeStage_Sustain;
            u.qStart = 32767;
            u.msStageElapsed = u.msStart = 0.0f;
            continue;
        case eEnvelopeStage_Decay:
        case eEnvelopeStage_Sustain:
            if (hold && !triggered) {
                u.eCurrentStage = eEnvelopeStage_Release;
                u.qStart = 32767;
                u.msStageElapsed = u.msStart = 0.0f;
                continue;
            }
            if (hold) {
                u.qoutput = 32767;
                // Keeps the elapsed time from growing for as long as the trigger is held.
                u.msStageElapsed = 0.0f;
                return;
            }
            // The test includes equality, so even with H at 0 the envelope gives full level for
            // one frame before the release.
            if (u.msStageElapsed <= H) {
                u.qoutput = 32767;
                return;
            }
            u.eCurrentStage = eEnvelopeStage_Release;
            u.qStart = 32767;
            u.msStageElapsed = u.msStart = 0.0f;
            continue;
        default:
            if (u.msStageElapsed >= R) {
                Reset(u);
                return;
            }
            if (triggered && retrigger) {
                u.eCurrentStage = eEnvelopeStage_Attack;
                u.msStart = u.msStageElapsed = R < kMsPerFrame ? A : A * (R - u.msStageElapsed) / R;
                u.qStart = u.qoutput;
                continue;
            }
            {
                const float f = Progress(u.msStageElapsed, u.msStart, R);
                u.qoutput = u.qStart - bFloatToInt(static_cast<float>(u.qStart) *
                                                   (1.0f - Shape(FieldShape(E.nParam_02), 1.0f - f)));
            }
            return;
        }
    }
}

void JyxMixMap::UpdateADSREvent(stEvtMixCtlProc &p, bool triggered) {
    const stMixEvtParams &E = *p.pData_S->pMapParms;
    stEvtMixCtlUniqueData &u = *p.pData_U;
    // The second parameter packs three values: the sustain time in bits 0-11, the decay shape in
    // bits 12-15 and the decay time in bits 16-27.
    const float A = FieldMs(E.nParam_00), H = FieldMs(E.nParam_01);
    const float Dt = static_cast<float>((E.nParam_01 >> 16) & 0xFFF) * kMsPerFrame;
    const eMIXTABLEID decayShape = FieldShape(E.nParam_01);
    const float R = FieldMs(E.nParam_02);
    // The sustain level shares its word with the release time and shape. It is an unsigned 16-bit
    // field, so values above 32767 are clamped to the Q15 maximum.
    const int Ls = Limit(static_cast<int>((static_cast<uint32_t>(E.nParam_02) >> 16) & 0xFFFF), 0, 32767);
    const bool hold = (E.nEVTCTLID & EVTID_TRIGGERED_FINISH_MASK) != 0;
    const bool retrigger = (E.nEVTCTLID & EVTID_RETRIGGERABLE_CONTROL) != 0;
    for (int pass = 0; pass < 8; ++pass) {
        switch (u.eCurrentStage) {
        case eEnvelopeStage_Off:
            u.eCurrentStage = eEnvelopeStage_Attack;
            continue;
        case eEnvelopeStage_Attack:
            if (hold && !triggered) {
                u.eCurrentStage = eEnvelopeStage_Release;
                u.msStart = u.msStageElapsed = A < kMsPerFrame ? R : R * (A - u.msStageElapsed) / A;
                u.qStart = u.qoutput;
                continue;
            }
            if (u.msStageElapsed < A) {
                if (A > kMsPerFrame) {
                    const float f = Progress(u.msStageElapsed, u.msStart, A);
                    u.qoutput = u.qStart + bFloatToInt(static_cast<float>(32767 - u.qStart) *
                                                       Shape(FieldShape(E.nParam_00), f));
                } else {
                    // An attack of one frame or less goes straight to full level instead of being
                    // evaluated part way.
                    u.qoutput = 32767;
                }
                return;
            }
            u.eCurrentStage = eEnvelopeStage_Decay;
            u.qStart = 32767;
            u.msStageElapsed = u.msStart = 0.0f;
            continue;
        case eEnvelopeStage_Decay:
            if (hold && !triggered) {
                u.eCurrentStage = eEnvelopeStage_Release;
                u.qStart = u.qoutput;
                // Dt may be zero, as a decay of no length still runs for one frame, so the
                // division needs this guard.
                u.msStart = u.msStageElapsed = Dt == 0.0f ? R : R * (Dt - u.msStageElapsed) / Dt;
                continue;
            }
            if (u.msStageElapsed > Dt) {
                u.eCurrentStage = eEnvelopeStage_Sustain;
                // The sustain stage works from Ls directly; qStart is set again when the release
                // begins.
                u.qStart = Ls;
                u.msStageElapsed = u.msStart = 0.0f;
                continue;
            }
            {
                const float f = Progress(u.msStageElapsed, u.msStart, Dt);
                u.qoutput = u.qStart + bFloatToInt(static_cast<float>(Ls - u.qStart) *
                                                   (1.0f - Shape(decayShape, 1.0f - f)));
            }
            return;
        case eEnvelopeStage_Sustain:
            if (hold && !triggered) {
                u.eCurrentStage = eEnvelopeStage_Release;
                u.qStart = Ls;
                u.msStageElapsed = u.msStart = 0.0f;
                continue;
            }
            if (hold) {
                u.qoutput = Ls;
                u.msStageElapsed = 0.0f;
                return;
            }
            // Ls is also the level the release starts from, so the output passes from sustain to
            // release without a step in its starting value.
            if (u.msStageElapsed <= H) {
                u.qoutput = Ls;
                return;
            }
            u.eCurrentStage = eEnvelopeStage_Release;
            u.qStart = Ls;
            u.msStageElapsed = u.msStart = 0.0f;
            continue;
        default:
            if (u.msStageElapsed >= R) {
                Reset(u);
                return;
            }
            if (triggered && retrigger) {
                u.eCurrentStage = eEnvelopeStage_Attack;
                u.msStart = u.msStageElapsed = R < kMsPerFrame ? A : A * (R - u.msStageElapsed) / R;
                u.qStart = u.qoutput;
                continue;
            }
            {
                const float f = Progress(u.msStageElapsed, u.msStart, R);
                u.qoutput = u.qStart - bFloatToInt(static_cast<float>(u.qStart) *
                                                   (1.0f - Shape(FieldShape(E.nParam_02), 1.0f - f)));
            }
            return;
        }
    }
}

void JyxMixMap::UpdateEvtMixCtls() {
    for (int k = 0; k < m_nAssignedEvtProc; ++k) {
        stEvtMixCtlProc &p = m_pEvtMixCtlProc[k];
        const stMixEvtParams &E = *p.pData_S->pMapParms;
        stEvtMixCtlUniqueData &u = *p.pData_U;
        const bool allPass = (E.nEVTCTLID & EVTID_ALLPASS_CONTROL) != 0;
        const bool triggered = Read(u.pTriggerPtr) != 0;
        if (u.eCurrentStage == eEnvelopeStage_Off && !triggered) {
            // An idle envelope leaves an output of 0, which adds nothing to a channel. An all-pass
            // one is itself the signal, so it idles at -10000, the value UpdateMasterChannels
            // takes as silence.
            Reset(u);
            if (allPass)
                u.output = -10000;
            continue;
        }
        // Time is added before the stage runs, so the first frame of an attack already counts as
        // one frame's worth.
        u.msStageElapsed += m_msDeltaTime;
        switch ((E.nEVTCTLID >> 24) & 0xF) {
        case DMENV_AR:
            UpdateAREvent(p, triggered);
            break;
        case DMENV_ASR:
            UpdateASREvent(p, triggered);
            break;
        case DMENV_ADSR:
            UpdateADSREvent(p, triggered);
            break;
        case DMENV_LFO:
            UpdateLFOEvent(p);
            break;
        default:
            break;
        }
        const int q = Q15(u.qoutput);
        const int r = p.pData_S->nRatio;
        // With a positive swing the envelope lifts the gain from 32767 - r up to unity: for r =
        // 16384, q = 0 gives 16383 and q = 32767 gives 32766. Otherwise it lowers the gain from
        // unity by up to r, so the same r gives 32767 at q = 0 and 16384 at full envelope. The
        // offset belongs to the positive case alone.
        if (allPass)
            u.output = JyxMixShape::GetdBFromQ15(q);
        else if (static_cast<int16_t>(E.nUScaleCntSwing & 0xFFFF) > 0)
            u.output = JyxMixShape::GetdBFromQ15(((q * r) >> 15) + 32767 - r) + p.pData_S->nOffset;
        else
            u.output = JyxMixShape::GetdBFromQ15(32767 - ((r * q) >> 15));
        const int count = static_cast<int>(E.nUScaleCntSwing >> 24);
        if (count > 0 && u.ppScaleRatios) {
            // An all-pass envelope is a signal level, so its gain is scaled and a scale of 0 moves
            // it towards silence. For the others, the decibel change itself is scaled, so a scale
            // of 0 cancels it.
            const int s = ScaleProduct(u.ppScaleRatios, count);
            u.output =
                allPass ? JyxMixShape::GetdBFromQ15((s * JyxMixShape::GetQ15FromHundredthsdB(u.output)) >> 15)
                        : (s * u.output) >> 15;
        }
    }
}

void JyxMixMap::UpdateSubChannels() {
    for (int k = 0; k < m_nAssignedSubProc; ++k) {
        const stSubMixChProc &p = m_pSubChProc[k];
        stMixChUniqueData &u = *p.pMixChData_U;
        const int n = p.pMixChData_S->NumInputs;
        // A channel without inputs keeps the Output it already has.
        if (n <= 0 || !u.pInputs)
            continue;
        // The sum is 64-bit, and the limits are applied after all inputs are added, so the order
        // of the inputs does not matter.
        int64_t sum = 0;
        for (int j = 0; j < n; ++j)
            sum += Read(u.pInputs[j]);
        const uint32_t swing = p.pMixChData_S->pMapParams->UpperLowerSwing;
        const int upper = static_cast<int>((swing >> 16) & 0x7FFF);
        // The low half holds the lower limit as a negative number without its sign extension:
        // 0xD8F0 is 55536, which gives -10000.
        const int lower = static_cast<int>(swing & 0xFFFF) - 65536;
        u.Output = static_cast<int>(sum > upper ? upper : sum < lower ? lower : sum);
    }
}

void JyxMixMap::UpdateMasterChannels() {
    for (int k = 0; k < m_nAssignedMasterProc; ++k) {
        const stMasterMixChProc &p = m_pMasterChProc[k];
        stMasterMixChUniqueData &u = *p.pMixChData_U;
        // Bit 0 of word 15 in the output block marks the sound object as active. An idle one gets
        // the silent level without reading its inputs.
        if (!u.pOutputs || !(u.pOutputs[15] & 1)) {
            u.Output = -10000;
            continue;
        }
        // The upper half of MixData is the signed base level to which the inputs are added.
        int64_t level = p.pMixChData_S->pMapParams->MixData >> 16;
        const int n = p.pMixChData_S->NumInputs & 0xFFFF;
        for (int j = 0; j < n && u.pInputs; ++j) {
            const int v = Read(u.pInputs[j]);
            // An input of exactly -10000 silences the channel, whatever the other inputs would
            // add. Without this, an input of 600 would raise the silence to -9400.
            if (v == -10000) {
                level = -10000;
                break;
            }
            level += v;
        }
        // These wide limits leave room for the rolloff and preset offsets added later, so those
        // 32-bit sums can't overflow.
        u.Output = static_cast<int>(Limit64(level, -1000000, 1000000));
    }
}

void JyxMixMap::MixMasterChannels() {
    for (int k = 0; k < m_nAssignedMasterProc; ++k) {
        const stMasterMixChProc &p = m_pMasterChProc[k];
        const stMasterMixChUniqueData &u = *p.pMixChData_U;
        const uint32_t *entry = p.pMixChData_S->pPRESETS;
        int32_t *out = u.pOutputs;
        if (!entry || !out)
            continue;
        // The type in the entry's first word decides how a level becomes an output value, and it
        // holds for all the presets in the entry.
        const uint32_t type = (entry[0] >> 24) & 0xF;
        const int presets = static_cast<int>(entry[0] & 0x1F);
        // Even slots are the low half of a word and odd ones the high half, so slot 5 goes to the
        // upper half of word 2. The other half is kept because it belongs to another slot.
        auto store = [out](int slot, int v) {
            uint32_t &w = reinterpret_cast<uint32_t &>(out[slot >> 1]);
            const uint32_t bits = static_cast<uint32_t>(v) & 0xFFFF;
            w = slot & 1 ? (w & 0x0000FFFFu) | bits << 16 : (w & 0xFFFF0000u) | bits;
        };
        if (!(out[15] & 1)) {
            if (presets > 0) {
                const int slot = static_cast<int>((entry[1] >> 26) & 0x1F);
                // An inactive object gets one resting value in its first preset's slot, chosen by
                // type; its other slots stay as they are.
                const int silent = type == Tarvel::DMixIO::DMX_VOL || type == Tarvel::DMixIO::DMX_DEPTH
                                       ? JyxMixShape::GetQ15FromHundredthsdB(-10000)
                                   : type == Tarvel::DMixIO::DMX_PITCH ? 0
                                   : type == Tarvel::DMixIO::DMX_FREQ  ? 25000
                                                                       : -10000;
                if (slot < 30)
                    store(slot, silent);
            }
            continue;
        }
        const int L = u.Output;
        // The upper half of NumInputs counts the 3D inputs. A preset whose index lies beyond them
        // gets no 3D data and uses the plain level.
        const int n3D = p.pMixChData_S->NumInputs >> 16;
        for (int i = 0; i < presets; ++i) {
            const uint32_t w = entry[1 + i];
            const int slot = static_cast<int>((w >> 26) & 0x1F);
            if (slot >= 30)
                continue;
            const int index = static_cast<int>((w >> 21) & 0x1F);
            // The cast gives the 16-bit offset its sign: 0xFF9C becomes -100.
            const int o = static_cast<int16_t>(w & 0xFFFF);
            const st3DMixCtlUniqueData *D =
                index < n3D && u.p3DData ? bPtr32<st3DMixCtlUniqueData>{u.p3DData[index]}.get() : nullptr;
            int v;
            // With bit 31 set, the slot receives the source's azimuth and neither level nor offset
            // plays a part. Otherwise, volume and depth add the distance rolloff, and pitch adds
            // the Doppler cents, before the limits are applied. A rolloff of -600, a level of -300
            // and an offset of 100 make -800.
            if (D) {
                if (w & 0x80000000u)
                    v = D->azimuth;
                else if (type == Tarvel::DMixIO::DMX_VOL || type == Tarvel::DMixIO::DMX_DEPTH)
                    v = JyxMixShape::GetQ15FromHundredthsdB(Limit(D->dBRolloff + L + o, -10000, 0));
                else if (type == Tarvel::DMixIO::DMX_PITCH)
                    v = Limit(D->DopplerCents + L + o, -4800, 2400);
                else if (type == Tarvel::DMixIO::DMX_FREQ)
                    v = bFloatToInt(JyxMixShape::GetPitchMultFromCents(Limit(L + o, -10000, 0)) * 25000.0f);
                else
                    v = L;
            } else {
                const int x = L + o;
                if (type == Tarvel::DMixIO::DMX_VOL || type == Tarvel::DMixIO::DMX_DEPTH)
                    v = JyxMixShape::GetQ15FromHundredthsdB(Limit(x, -10000, 0));
                else if (type == Tarvel::DMixIO::DMX_PITCH)
                    v = Limit(x, -4800, 2400);
                else if (type == Tarvel::DMixIO::DMX_FREQ)
                    v = bFloatToInt(JyxMixShape::GetPitchMultFromCents(Limit(x, -10000, 0)) * 25000.0f);
                else
                    v = Limit(x, 0, 25000);
            }
            store(slot, v);
        }
    }
}
