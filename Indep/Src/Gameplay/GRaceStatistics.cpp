#include "Gameplay/GRaceStatistics.hpp"

#include <cstring>
#include <new>

#include "Gameplay/GRaceDatabase.hpp"
#include "Nokra/bMemory.hpp"

GRaceStatistics *GRaceStatistics::mObj = nullptr;

void GRaceStatistics::Init() {
    if (mObj)
        return;
    const unsigned int races = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStaticRaceCount() : 0;
    new GRaceStatistics(races + kExtraRaces);
}

void GRaceStatistics::Shutdown() {
    delete mObj;
}

GRaceStatistics::GRaceStatistics(unsigned int count) : mRaceCount(count) {
    mRaceScoreInfo = static_cast<GRaceSaveInfo *>(bMalloc(static_cast<int>(GetSaveSize()), 2048));
    std::memset(static_cast<void *>(mRaceScoreInfo), 0, GetSaveSize());
    mObj = this;
}

GRaceStatistics::~GRaceStatistics() {
    bFree(mRaceScoreInfo);
    if (mObj == this)
        mObj = nullptr;
}

void GRaceStatistics::Reset() {
    std::memset(static_cast<void *>(mRaceScoreInfo), 0, GetSaveSize());
}

GRaceSaveInfo *GRaceStatistics::GetScoreInfo(uint32_t hash) {
    if (hash == 0)
        return nullptr;
    // Records are used front to back: the first free one ends the search.
    for (unsigned int i = 0; i < mRaceCount; ++i) {
        GRaceSaveInfo &r = mRaceScoreInfo[i];
        if (r.mRaceHash == hash)
            return &r;
        if (r.mRaceHash == 0) {
            std::memset(static_cast<void *>(&r), 0, sizeof r);
            r.mRaceHash = hash;
            return &r;
        }
    }
    return nullptr;
}

bool GRaceStatistics::GetRaceData(uint32_t hash, GRaceSaveInfo &out) {
    const GRaceSaveInfo *r = GetScoreInfo(hash);
    if (!r)
        return false;
    std::memcpy(static_cast<void *>(&out), r, sizeof out);
    return true;
}

unsigned int GRaceStatistics::Save(unsigned char *&buffer, unsigned int) {
    std::memcpy(buffer, mRaceScoreInfo, GetSaveSize());
    buffer += GetSaveSize();
    return mRaceCount;
}

void GRaceStatistics::Load(unsigned char *&buffer, unsigned int count) {
    Reset();
    const unsigned int n = count < mRaceCount ? count : mRaceCount;
    std::memcpy(static_cast<void *>(mRaceScoreInfo), buffer, n * sizeof(GRaceSaveInfo));
    buffer += n * sizeof(GRaceSaveInfo);
}

bool GRaceStatistics::LoadImage(const void *bytes, unsigned int size, const char *&problem) {
    if (!bytes) {
        problem = "no data";
        return false;
    }
    if (size != GetSaveSize()) {
        problem = "size does not match the race table";
        return false;
    }
    unsigned char *at = static_cast<unsigned char *>(const_cast<void *>(bytes));
    Load(at, size / sizeof(GRaceSaveInfo));
    return true;
}
