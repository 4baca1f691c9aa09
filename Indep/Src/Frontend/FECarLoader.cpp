/*
 * Runs the garage's car loads as a small state machine. LoadRideInfo starts a load, parks the
 * request if one is running, or redoes only the skin; Update must then be called repeatedly to
 * notice the finished load, promote the loading car to current and start the parked request. The
 * Is... flags say which handles and ride infos are valid, so handle and flag have to change
 * together.
 */
#include "Frontend/FECarLoader.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "World/CarLoader.hpp"
#include "World/CarSkinManager.hpp"

GarageCarLoader *GarageCarLoader::mGarageCarLoader = nullptr;

GarageCarLoader *GarageCarLoader::GetInstance() {
    if (!mGarageCarLoader)
        mGarageCarLoader = new GarageCarLoader();
    return mGarageCarLoader;
}

// The destructor runs CleanUp, which unloads the held cars. Clearing the pointer lets GetInstance
// build a new loader afterwards.
void GarageCarLoader::Destroy() {
    delete mGarageCarLoader;
    mGarageCarLoader = nullptr;
}

void GarageCarLoader::Init() {
    LoadingCar = 0;
    CurrentCar = 0;
    IsPendingRide = false;
    IsLoadingRide = false;
    IsCurrentRide = false;
    IsRasterizingRide = false;
    VinylLayerOpened = false;
    CurrentCompositeSkinNameHash = 0;
}

void GarageCarLoader::CleanUp() {
    if (IsLoadingRide)
        TheCarLoader.Unload(LoadingCar);
    if (IsCurrentRide)
        TheCarLoader.Unload(CurrentCar);
    LoadingCar = 0;
    CurrentCar = 0;
    IsLoadingRide = false;
    IsCurrentRide = false;
    IsRasterizingRide = false;
    VinylLayerOpened = false;
    CurrentCompositeSkinNameHash = 0;
}

// With no current car the sum is 0, so a first request with a non-zero sum also changes the skin
// number.
uint32_t GarageCarLoader::GetCurrentRideInfoVinylCheckSum() const {
    return IsCurrentRide ? CurrentRideInfo.GetRasterizationAllLayersChecksum() : 0;
}

void GarageCarLoader::TellFrontEnd() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnEvent(0);
}

// A null ride or one of type 0 means "no car" and unloads everything held.
void GarageCarLoader::LoadRideInfo(RideInfo *ride) {
    if (!ride || ride->Type == 0) {
        CleanUp();
        return;
    }
    IsRasterizingRide = false;
    // A vinyl edit on the car already shown re-rasterises its skin only.
    if (ride->GetFastVinyl() && IsCurrentRide && VinylLayerOpened && CurrentCompositeSkinNameHash &&
        !IsLoadingRide) {
        // The number is not alternated on this path: the edit goes into the skin whose hash was
        // remembered when the car finished loading.
        ride->SetCompositeNameHash(CurrentSkinNumber, true);
        ride->SetCompositeSkinNameHash(CurrentCompositeSkinNameHash);
        CurrentRideInfo = *ride;
        IsDifferent = true;
        // If the first DoTask does not return 2, Update keeps calling it until it does, and the
        // front end is told then.
        if (gCarSkinManager.Initialize(&CurrentRideInfo) && gCarSkinManager.DoTask() == 2)
            TellFrontEnd();
        else
            IsRasterizingRide = true;
        return;
    }
    // Another car type frees the pool before the new one loads.
    if (IsCurrentRide && CurrentRideInfo.Type != ride->Type) {
        TheCarLoader.Unload(CurrentCar);
        CurrentCar = 0;
        IsCurrentRide = false;
    }
    if (IsLoadingRide) {
        // One slot only: a second request during the same load overwrites the first.
        PendingRideInfo = *ride;
        IsPendingRide = true;
        return;
    }
    // Flips between 1 and 2: 1 % 2 + 1 = 2, and 2 % 2 + 1 = 1. Equal vinyl sums keep the number.
    if (ride->GetRasterizationAllLayersChecksum() != GetCurrentRideInfoVinylCheckSum())
        CurrentSkinNumber = CurrentSkinNumber % 2 + 1;
    ride->SetCompositeNameHash(CurrentSkinNumber, true);
    LoadingCar = TheCarLoader.Load(ride);
    TheCarLoader.BeginLoading(nullptr, nullptr);
    IsLoadingRide = true;
    LoadingRideInfo = *ride;
    IsDifferent = false;
}

void GarageCarLoader::Update() {
    if (IsLoadingRide) {
        if (TheCarLoader.IsLoaded(LoadingCar)) {
            // The old car has to be unloaded before CurrentCar is overwritten, or its handle would
            // be lost.
            if (IsCurrentRide)
                TheCarLoader.Unload(CurrentCar);
            CurrentCar = LoadingCar;
            CurrentRideInfo = LoadingRideInfo;
            IsCurrentRide = true;
            IsLoadingRide = false;
            LoadingCar = 0;
            TellFrontEnd();
            if (CurrentRideInfo.IsVinylLayerOpen()) {
                VinylLayerOpened = true;
                CurrentCompositeSkinNameHash = CurrentRideInfo.GetCompositeSkinNameHash();
            } else {
                VinylLayerOpened = false;
                CurrentCompositeSkinNameHash = 0;
            }
            if (IsPendingRide) {
                // Both IsLoadingRide and this flag are already down when LoadRideInfo runs; with
                // IsLoadingRide still set it would only park the request again.
                IsPendingRide = false;
                LoadRideInfo(&PendingRideInfo);
            } else {
                // Raised only when no request was parked, so the garage is not offered a car that
                // is about to be replaced.
                IsDifferent = true;
            }
        } else if (!CarCustomizeManager::IsCustomizeManagerActive() && IsCurrentRide) {
            // Outside customisation the old car need not hold the pool.
            TheCarLoader.Unload(CurrentCar);
            CurrentCar = 0;
            IsCurrentRide = false;
        }
    }
    if (IsRasterizingRide && gCarSkinManager.DoTask() == 2) {
        IsRasterizingRide = false;
        TellFrontEnd();
    }
}
