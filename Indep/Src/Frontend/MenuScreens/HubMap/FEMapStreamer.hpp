/*
 * Declares the streamer that owns the map texture's load and two curves, one for zoom and one for
 * pan. To and Set calls change the curves, UpdateAnimation advances them and writes the result to
 * the slide group. Loading runs beside this through the callbacks, and IsMapLoaded turns true once
 * the wanted picture has arrived.
 */
#pragma once
// The hub map's picture, streamed into room borrowed from the track
// streamer's pool, and the eased pan and zoom of the group that shows it.

#include "Math/Cubic.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class FEObject;

class FEMapStreamer {
public:
    // 0x30000 is 196608 bytes, or 192 KB.
    static constexpr int kBorrowedBytes = 0x30000;
    static inline FEMapStreamer *sInstance = nullptr;

    FEMapStreamer(FEObject *group, FEObject *image, uint32_t textureHash, void (*callback)(void *),
                  void *param);
    ~FEMapStreamer();
    // The pool request holds this object's address and the destructor undoes global streamer
    // state, so a copy must not exist.
    FEMapStreamer(const FEMapStreamer &) = delete;
    FEMapStreamer &operator=(const FEMapStreamer &) = delete;

    void UpdateAnimation();
    void UpdateMap();
    void GetZoom(bVector2 &out) const { ZoomCubic.GetVal(out); }
    // Relative to the picture's middle.
    void GetPan(bVector2 &out) const;
    void ZoomTo(const bVector2 &v) { ZoomCubic.SetValDesired(v); }
    void PanTo(const bVector2 &v) { PanCubic.SetValDesired(v); }
    void SetZoom(const bVector2 &v) { Jump(ZoomCubic, v); }
    void SetPan(const bVector2 &v) { Jump(PanCubic, v); }
    // Sets how long a move takes, so a larger value makes a slower zoom.
    void SetZoomSpeed(float d) { ZoomCubic.x.duration = ZoomCubic.y.duration = d; }
    void SetPanSpeed(float d) { PanCubic.x.duration = PanCubic.y.duration = d; }
    // All four axes must rest, as x and y can finish apart.
    bool IsMoveDone() const {
        return ZoomCubic.x.state == 0 && ZoomCubic.y.state == 0 && PanCubic.x.state == 0 &&
               PanCubic.y.state == 0;
    }
    bool IsMapLoaded() const { return mMapLoaded; }

    static void MakeSpaceInPoolCallback(void *param);
    static void MapLoadCallback(void *param);
    void MakeSpaceInPoolCallback();
    void SetMapLoaded(uint32_t hash);
    // The room is there: the picture is asked for.
    void SetMapPackLoaded();
    uint32_t CalcMapTextureHash() const { return mImageToStream; }

    bool bMakeSpaceInPoolComplete = false;
    bool bLoadingMap = false;
    int MemPoolNum = 7;
    FEObject *mMapSlideGroup;
    FEObject *mMapBackground;
    // Zero until a load is requested; the destructor unloads only a non-zero hash.
    uint32_t MapHash = 0;
    tCubic2D ZoomCubic;
    tCubic2D PanCubic;
    uint32_t mImageToStream;
    void (*mPtrCallback)(void *);
    void *mCallbackParam;

private:
    static void Jump(tCubic2D &c, const bVector2 &v);
    void LoadWanted();
    bool mMapLoaded = false;
};
