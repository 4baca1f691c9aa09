/*
 * Builds its car data in memory and reads only the vinyl sources from disk, so skins can be
 * composed without the full game data. The constructor turns each source into a loaded vinyl
 * chunk, then loads a car type and its parts, then sets up the ride. After that, LoadTextures
 * supplies the render targets and AddLayers fills the ride, and both depend on the size or type
 * settled during construction. Check Ready first, because a failed vinyl read ends construction
 * before any car data or ride exists. The vinyl manager and part database are global, so the
 * destructor has to undo what was loaded.
 */
#pragma once
// A world to build skins in, for tests and benchmarks: the sample vinyls
// loaded, a skinnable car type whose vinyl parts are those vinyls, a ride of
// it, and a pack of the working textures and two skins (DUMMY_SKIN1 32-bit,
// DUMMY_SKIN2 8-bit) of one size.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Lumivex/RenderDataSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/VinylDataWriter.hpp"

class SkinWorld {
public:
    // Each name serves twice: hashed as written for the vinyl and its part, and lower-cased for
    // the file, so "STRIPE" reads data/vinyls/stripe.txt.
    static constexpr const char *kVinyls[] = {"STRIPE", "FLAME", "ORB", "BADGE"};

    explicit SkinWorld(int size) : mSize(size) {
        RenderData::StartRenderer();
        const char *root = std::getenv("TW_SOURCE_DIR");
        for (const char *name : kVinyls) {
            VinylSource source;
            std::string lower = name;
            // tolower is undefined for negative values, hence the detour through unsigned char.
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!ReadVinylFile(std::string(root ? root : ".") + "/data/vinyls/" + lower + ".txt", &source,
                               &mError))
                return;
            ChunkWriter w;
            VinylChunkOptions o;
            o.NameHash = bStringHash(name);
            WriteVinylChunk(w, source, o);
            // The bundle must outlive its chunks, since mLoaded keeps bare pointers found by
            // walking its bytes.
            mVinylChunks.push_back(std::make_unique<RenderData::Bundle>(w.Bytes(), "VINYL"));
            RenderData::Bundle &b = *mVinylChunks.back();
            bChunkWalker walk(b.Bytes(), b.Size());
            while (bChunk *c = walk.Next())
                if (c->GetID() == VinylSystem::kVinylChunkID && VinylSystem::LoaderVinyl(c) == 1)
                    mLoaded.push_back(c);
        }
        CarInfoWriter::PartPack pack;
        // The same "skinner" hash ties the parts, the car type and mType together; change one and
        // VinylPart no longer finds its parts.
        const uint8_t t = pack.AddTypeName(bStringHash("skinner"));
        for (const char *name : kVinyls)
            pack.AddPart(t, pack.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                                    CarInfoWriter::PartIdUpgradeGroup(
                                                        GetCarPartFromSlot(CARSLOTID_VECTORVINYL), 0, 0)},
                                                   {bStringHash("PART_NAME_BASE_HASH"), bStringHash(name)}}));
        ChunkWriter w;
        CarTypeInfo type = CarInfoWriter::MakeCarType("skinner", CAR_USAGE_TYPE_RACING, "Racing");
        type.Skinnable = 1;
        CarInfoWriter::AddCarTypeChunk(w, {type});
        CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
        pack.Write(w);
        mCars = std::make_unique<LoadedCarInfo>(w.Bytes());
        mType = static_cast<int>(bStringHash("skinner"));
        mRide.Init(mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    }
    ~SkinWorld() {
        // This body runs before the members are destroyed, so mVinylChunks still holds the chunks
        // while they are unloaded.
        mTextures.reset();
        for (bChunk *c : mLoaded)
            VinylSystem::UnloaderVinyl(c);
        // A fresh manager keeps state from this world out of the next one.
        VinylSystem::gVinylManager = VinylSystem::VinylManager();
        mCars.reset();
    }
    SkinWorld(const SkinWorld &) = delete;
    SkinWorld &operator=(const SkinWorld &) = delete;

    // Every sample vinyl loaded.
    bool Ready() const { return mLoaded.size() == std::size(kVinyls); }

    // Working buffers are sized from a rasterizer set up at the same mSize as the skins. The blend
    // buffer serves two uses, so it takes the larger need. On a repeat call the old bundle is
    // destroyed before the new one loads.
    bool LoadTextures(bool eightBitCanvas, bool withCompressedCache = true) {
        VinylSystem::Rasterizer r;
        r.Initialize(mSize, mSize);
        const int bits = r.m_FillBitField.GetBufferSize();
        const int blend = std::max(r.m_BlurCanvas.GetBufferSize(), 2 * VinylSystem::kCompressWorkspaceSize);
        TexturePackSource pack;
        pack.Textures = {
            Skin(bStringHash("DUMMY_SKIN1"), false, 1),  Skin(bStringHash("DUMMY_SKIN2"), true, 2),
            Skin(kSkinCanvasTexture, eightBitCanvas, 3), Skin(kSkinLowerLayersTexture, false, 4),
            Buffer(kSkinFillBufferTexture, bits),        Buffer(kSkinLineBufferTexture, bits),
            Buffer(kSkinStrokeBufferTexture, bits),      Buffer(kSkinBlendBufferTexture, blend)};
        if (withCompressedCache)
            pack.Textures.push_back(Skin(kSkinLowerLayersCompressedTexture, true, 5));
        mTextures = std::make_unique<RenderData::Bundle>(RenderData::PackBytes(pack), "SKINS");
        return mTextures->Load();
    }
    DBCarPart *VinylPart(const char *name) {
        return CarPartDB.GetCarPart("skin", mType, CARSLOTID_VECTORVINYL, bStringHash(name), nullptr, -1);
    }
    // Layers of the named vinyls, each placed differently; false when a
    // vinyl has no part.
    bool AddLayers(const std::vector<const char *> &names) {
        for (size_t i = 0; i < names.size(); ++i) {
            const int n = static_cast<int>(i);
            // Looked up before inserting, so a missing part adds no empty layer, though layers
            // from earlier names stay.
            DBCarPart *part = VinylPart(names[i]);
            if (!part)
                return false;
            mRide.InsertVinylLayer(n);
            mRide.SetVinylPart(n, part);
            VinylSystem::VinylTransformPacked t;
            // Index 0 gives (-40, 30), rotation 0, scale 200; index 3 gives (80, -45), 60, 110.
            // Seven names is the limit for scaleX: index 6 gives 20, while index 7 would give -10
            // and wrap to 246.
            t.translationX = static_cast<int16_t>(40 * n - 40);
            t.translationY = static_cast<int16_t>(30 - 25 * n);
            t.rotation = static_cast<uint8_t>(20 * n);
            t.scaleX = static_cast<uint8_t>(200 - 30 * n);
            mRide.SetVinylTransform(n, t);
        }
        return true;
    }
    TextureInfo *Tex(uint32_t hash) { return GetTextureInfo(hash, 0, 0); }

protected:
    int mSize;
    std::string mError;
    std::vector<std::unique_ptr<RenderData::Bundle>> mVinylChunks;
    std::vector<bChunk *> mLoaded;
    std::unique_ptr<RenderData::Bundle> mTextures;
    std::unique_ptr<LoadedCarInfo> mCars;
    int mType = 0;

public:
    RideInfo mRide;

private:
    // A 32-bit texture of at least bytes bytes, 64 pixels wide.
    static TextureSource Buffer(uint32_t hash, int bytes) {
        // A row is 64 * 4 = 256 bytes and the height doubles until the buffer fits: 10000 bytes
        // needs 64 rows, as 32 hold only 8192.
        int h = 1;
        while (h * 64 * 4 < bytes)
            h *= 2;
        TextureSource t = RenderData::Texture32("buffer", 64, h, 0);
        t.NameHash = hash;
        return t;
    }
    TextureSource Skin(uint32_t hash, bool eightBit, uint32_t salt) const {
        TextureSource t = eightBit ? RenderData::Texture8("skin", mSize, mSize, salt)
                                   : RenderData::Texture32("skin", mSize, mSize, salt);
        // Every skin is created under the same name, so the hash set here is what tells them apart
        // in lookups.
        t.NameHash = hash;
        return t;
    }
};
