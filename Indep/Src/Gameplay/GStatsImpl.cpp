/*
 * Keeps one table of statistics for all requests, and runs each request's completion callbacks.
 * UpdateStat writes to the table straight away; Execute then reports the set and get halves as
 * complete, synchronously, and tells the listener once when both are done. Reference counting
 * keeps a request alive through its own callbacks, even if a listener drops the handle. Saving and
 * loading go through the same static table.
 */
#include "Gameplay/GStatsImpl.hpp"

#include <algorithm>

namespace {

// Stands in for a request made without a listener.
GStatsListener &Silent() {
    static GStatsListener listener;
    return listener;
}

} // namespace

float GStatsImpl::SavableStats::mStats[GStatsImpl::SavableStats::kNumStats] = {};
GStatsImpl::SavableStats GStatsImpl::mSavableStats;

GStatsImpl::SavableStats::SavableStats() : IMemcardSavable("GStatsImpl::SavableStats", 0) {}

void GStatsImpl::SavableStats::SaveData(int) {
    WriteIntToChunk(kNumStats, 0);
    for (float v : mStats)
        WriteFloatToChunk(v, 0);
}

bool GStatsImpl::SavableStats::LoadData(int) {
    if (ReadInt(true) != kNumStats)
        return false;
    // Read into a local copy first, so a load aborted part way leaves the live table as it was.
    float read[kNumStats];
    for (float &v : read)
        v = ReadFloat(true);
    if (sAbortLoad)
        return false;
    for (int i = 0; i < kNumStats; ++i)
        mStats[i] = read[i];
    return true;
}

void GStatsImpl::SavableStats::DefaultData(int) {
    for (float &v : mStats)
        v = 0.0f;
}

GStatsImpl::GStatsImpl(GStatsListener *listener, int getCapacity, int setCapacity)
    : mGsl(listener ? listener : &Silent()) {
    if (getCapacity > 0)
        mGets.reserve(static_cast<size_t>(getCapacity));
    if (setCapacity > 0)
        mSets.reserve(static_cast<size_t>(setCapacity));
}

GStatsImpl::~GStatsImpl() = default;

void GStatsImpl::Release() {
    if (--mRefCount <= 0)
        delete this;
}

void GStatsImpl::UpdateStat(int key, float value, StatOp op) {
    // Below -1: a base-variable key, of which there are none; a key past the
    // table would write outside it.
    if (key < 0 || key >= SavableStats::kNumStats)
        return;
    float &stat = SavableStats::mStats[key];
    switch (op) {
    case SOP_SET:
        stat = value;
        break;
    case SOP_MAX:
        stat = std::max(stat, value);
        break;
    case SOP_MIN:
        stat = std::min(stat, value);
        break;
    case SOP_ADD:
        stat += value;
        break;
    }
    mDirty = true;
}

void GStatsImpl::Execute() {
    // One reference for the completion to drop, one held while this runs.
    AddRef();
    AddRef();
    if (mSets.empty())
        mSetComplete = true;
    else
        SetComplete();
    if (mGets.empty() && mRGetKeys.empty())
        mGetComplete = true;
    else
        GetComplete();
    CheckComplete();
    // From a count of 1, Execute goes up to 3, CheckComplete brings it to 2 and this to 1, the
    // handle's own; if the handle went away meanwhile, the object is destroyed here.
    Release();
}

void GStatsImpl::SetComplete() {
    mGsl->OnSetComplete(this);
    mSets.clear();
    mSetComplete = true;
    CheckComplete();
}

void GStatsImpl::GetComplete() {
    // Sorted by key, and cleared right after the callback: a listener must take what it needs from
    // mGets during OnGetComplete.
    std::sort(mGets.begin(), mGets.end(), [](const Stat &a, const Stat &b) { return a.first < b.first; });
    mGsl->OnGetComplete(this);
    mGets.clear();
    mRGetKeys.clear();
    mGetComplete = true;
    CheckComplete();
}

void GStatsImpl::CheckComplete() {
    if (!mSetComplete || !mGetComplete)
        return;
    // Cleared before the callback and the release: when both lists held entries, GetComplete has
    // already finished the request, and the last CheckComplete in Execute must find nothing left
    // to report.
    mSetComplete = mGetComplete = false;
    mGsl->OnAllComplete(this);
    Release();
}

void GStatsImpl::OnRetrieveSuccess() {
    for (int32_t key : mRGetKeys)
        mGets.emplace_back(key, 0.0f);
    OnRetrieveComplete();
}

void GStatsImpl::OnRetrieveFail() {
    OnRetrieveComplete();
}

void GStatsImpl::OnRetrieveComplete() {
    // No retriever is ever made: nothing to delete.
    GetComplete();
}

GStats::GStats(GStatsListener *listener, int getCapacity, int setCapacity)
    : mImpl(new GStatsImpl(listener, getCapacity, setCapacity)) {}

GStats::~GStats() {
    mImpl->Release();
}
