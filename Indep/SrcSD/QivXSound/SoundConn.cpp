#include "QivXSound/SoundConn.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

Sim::ConnectionFactory::Prototype gCarSoundConn(UCrc32(stringhash32("CarSoundConn")),
                                                &CarSoundConn::Construct);

} // namespace

Sim::Connection *CarSoundConn::Construct(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != SoundConn::Pkt_Car_Open::SType())
        return nullptr;
    return new CarSoundConn(data, *static_cast<const SoundConn::Pkt_Car_Open *>(data.pkt));
}

CarSoundConn::CarSoundConn(const Sim::ConnectionData &data, const SoundConn::Pkt_Car_Open &open)
    : Sim::Connection(data), mConnected(false), mState(nullptr), mWorldID(open.mWorldID) {
    mState = new QivX_CarState(open.mWorldID, open.mHandle, open.mCarContext);
    // No bank loading stands between: the car is heard at once.
    mConnected = mState != nullptr;
    if (mState)
        mState->mAssetsLoaded = true;
}

CarSoundConn::~CarSoundConn() {
    delete mState;
    mState = nullptr;
}

void *CarSoundConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CarSoundConn");
}

void CarSoundConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "CarSoundConn");
}

void CarSoundConn::OnClose() {
    bPrintf("CarSoundConn: car %u served %u of %u updates\n", mWorldID, mServed, mUpdates);
    delete this;
}

void CarSoundConn::UpdateState(float) {
    if (!mConnected || !mState || !mState->mAssetsLoaded)
        return;
    ++mUpdates;
    SoundConn::Pkt_Car_Service packet;
    packet.mAudibleRPMPct = mState->mVisualRPM;
    mState->mSimUpdating = Service(&packet);
    if (!mState->mSimUpdating)
        return;
    mState->mContext = packet.mContext;
    mLast = packet;
    ++mServed;
}

void SoundConn::UpdateServices(float dT) {
    for (CarSoundConn *c : CarSoundConn::GetList())
        c->UpdateState(dT);
}
