#include "World/CarRenderConn.hpp"

#include <cstring>

#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"

bool NISSmokeOverride = false;
int Tweak_DoFXSmoke = 1;
int Tweak_DoFXSlip = 1;
int Tweak_DoFXSlide = 1;
int Tweak_DoFXDrive = 1;
float Tweak_MaxTimeSlippingToEmitSmoke = 10.0f;

namespace {

Sim::ConnectionFactory::Prototype gCarRenderConn(UCrc32(stringhash32("CarRenderConn")),
                                                 &CarRenderConn::Construct);
Sim::ConnectionFactory::Prototype gVehicleFragmentConn(UCrc32(stringhash32("VehicleFragmentConn")),
                                                       &VehicleFragmentConn::Construct);

template <class T> const T *OpenPacketOf(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != T::SType())
        return nullptr;
    return static_cast<const T *>(data.pkt);
}

} // namespace

// CarRenderConn.

Sim::Connection *CarRenderConn::Construct(const Sim::ConnectionData &data) {
    const RenderConn::Pkt_Car_Open *open = OpenPacketOf<RenderConn::Pkt_Car_Open>(data);
    if (!open)
        return nullptr;
    const CarType type = CarPartDB.GetCarType(open->mModelHash);
    if (!ValidCarType(type))
        return nullptr;
    return new CarRenderConn(data, type, *open);
}

CarRenderConn::CarRenderConn(const Sim::ConnectionData &data, CarType type,
                             const RenderConn::Pkt_Car_Open &open)
    : VehicleRenderConn(data, open.mWorldID), mCarType(type), mUsage(open.mUsage) {
    mRideInfo = new RideInfo;
    mRideInfo->Init(static_cast<int>(type), mUsage, 0, 0, 0, nullptr);
    mRideInfo->SetStockParts();
    mRideInfo->SetCarLoaderHandle(TheCarLoader.Load(mRideInfo));
    if (mRideInfo->GetCarLoaderHandle() == 0) {
        // Nothing to load (the loader said why): the car is drawable at once.
        mState = S_Loaded;
        return;
    }
    mState = S_Loading;
    TheCarLoader.BeginLoading(nullptr, nullptr);
}

void CarRenderConn::OnLoaded() {
    VehicleRenderConn::OnLoaded();
    const LoadedRideInfo *r = TheCarLoader.FindLoadedRideInfo(mRideInfo->GetCarLoaderHandle());
    const LoadedSolidPack *solids = r ? r->TheLoadedCar.pLoadedSolidPack : nullptr;
    const LoadedTexturePack *textures = r ? r->TheLoadedSkin.pLoadedTexturesPack : nullptr;
    bPrintf("CarRenderConn: loaded car %u from \"%s\" and \"%s\"\n", mWorldID, solids ? solids->Filename : "",
            textures ? textures->Filename : "");
}

CarRenderConn::~CarRenderConn() {
    if (mRideInfo) {
        TheCarLoader.Unload(mRideInfo->GetCarLoaderHandle());
        delete mRideInfo;
    }
}

void *CarRenderConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CarRenderConn");
}

void CarRenderConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "CarRenderConn");
}

void CarRenderConn::OnClose() {
    bPrintf("CarRenderConn: car %u served %u of %u frames\n", mWorldID, mServed, mFetched);
    delete this;
}

void CarRenderConn::OnFetch(float dT) {
    if (!CanUpdate())
        return;
    ++mFetched;
    RenderConn::Pkt_Car_Service packet;
    // Not drawn yet: the renderer has no view of the car to report.
    packet.mInView = false;
    packet.mDistanceToView = 0.0f;
    if (Service(&packet)) {
        mLast = packet;
        ++mServed;
        Update(dT);
    } else {
        mHide = true;
    }
}

// VehicleFragmentConn.

Sim::Connection *VehicleFragmentConn::Construct(const Sim::ConnectionData &data) {
    const RenderConn::Pkt_VehicleFragment_Open *open =
        OpenPacketOf<RenderConn::Pkt_VehicleFragment_Open>(data);
    return open ? new VehicleFragmentConn(data, *open) : nullptr;
}

VehicleFragmentConn::VehicleFragmentConn(const Sim::ConnectionData &data,
                                         const RenderConn::Pkt_VehicleFragment_Open &open)
    : Sim::Connection(data), mVehicleWorldID(open.mVehicleWorldID), mWorldID(open.mWorldID),
      mPartSlot(GetCarSlotIDFromHashName(open.mPartName)), mColName(open.mColName) {}

void *VehicleFragmentConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "VehicleFragmentConn");
}

void VehicleFragmentConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "VehicleFragmentConn");
}

void VehicleFragmentConn::FetchData(float) {
    for (VehicleFragmentConn *c : GetList()) {
        RenderConn::Pkt_VehicleFragment_Service packet;
        c->mHide = !c->Service(&packet);
    }
}

namespace RenderConn {

void Pkt_Car_Service::HidePart(const UCrc32 &partName) {
    const int slot = GetCarSlotIDFromHashName(partName);
    if (slot >= 1 && slot <= 112)
        mPartState.Set(slot);
}

void Pkt_Car_Service::SetOverheadString(const char *text) {
    if (!text) {
        mOverheadString[0] = '\0';
        return;
    }
    std::size_t n = 0;
    while (n + 1 < kOverheadStringSize && text[n] != '\0')
        ++n;
    std::memcpy(mOverheadString, text, n);
    mOverheadString[n] = '\0';
}

} // namespace RenderConn
