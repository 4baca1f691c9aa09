// Arbitrary bytes as a movie in memory: its chunks go through the stream
// player into the codec their first video chunk chooses, and every picture
// is asked for and turned into the movie texture. Also the MPEG sequence
// header reader on the bytes themselves.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Host/ipu/SequenceHeader.hpp"
#include "Lumivex/Texture.hpp"
#include "MoviePlayer/MoviePlayerRcmp.hpp"
#include "MoviePlayer/RCMP/AvPlayer.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/MovieWriter.hpp"
#include "tools/lib/Vp6KeyFrameWriter.hpp"

namespace {
#define Check(ok) TwFuzzCheckAt((ok), "movie_chunks", __LINE__)
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    MpegSequenceInfo info;
    if (ReadMpegSequenceHeader(data, static_cast<int>(size), &info))
        Check(info.horizontal_size > 0 && info.vertical_size > 0);
    rcmp_sys.AllocMemFunc = RCMP_PlayerAllocAlign;
    rcmp_sys.FreeMemFunc = RCMP_PlayerFree;
    OvurShape::GraphObject::SetAllocator(&gShapeMemoryAllocator);
    const int n = static_cast<int>(size);
    auto *block = static_cast<uint8_t *>(bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64)));
    if (size)
        std::memcpy(block, data, size);
    auto *av = RCMP::New<RCMP::AV_PLAYER>("", static_cast<const void *>(block), n, 65536, RCMP::SOUND_OFF);
    std::vector<uint32_t> raster;
    TextureInfo texture;
    RCMP::FRAME *f = av ? av->GetFirstFrame(1, 32) : nullptr;
    for (int pictures = 0; f && pictures < 32; ++pictures) {
        OvurShape::TextureElement *t = f->m_Shp ? f->m_Shp->GetTexture() : nullptr;
        Check(t != nullptr);
        raster.assign(static_cast<size_t>(t->mWidth) * t->mHeight, 0);
        MoviePlayerRcmp::FillInTextureInfo(raster.data(), &texture, f->m_Shp);
        av->GetDecoder()->ReleaseFrame(f);
        f = av->GetFrame(static_cast<float>(av->GetDecoder()->GetCurrentFrameNumber() + 1 + pictures % 3));
    }
    RCMP::Delete(av);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    for (bool mpeg2 : {true, false}) {
        MovieWriter::Options o;
        o.width = 48, o.height = 32, o.frames = 3, o.mpeg2 = mpeg2, o.sampleRate = 8000;
        std::vector<uint8_t> movie;
        std::string error;
        if (MovieWriter::Write(o, movie, error))
            add(movie.data(), movie.size());
    }
    MovieWriter::Options o;
    o.width = 32, o.height = 16, o.frames = 3, o.sampleRate = 8000;
    std::vector<uint8_t> vp6;
    std::string error;
    if (Vp6KeyFrameWriter::Write(o, 2, vp6, nullptr, error))
        add(vp6.data(), vp6.size());
    TwAddKeptInputs("movie_chunks", add);
}
