#include "QivXSound/CARSFX/SFXObj_Music.hpp"

#include "Generated/AttribSys/audiosystem.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "path/source/library/cmn/pathmap.hpp"

#include <string>

RW_Allocator gRW_MemoryAllocator;

void *RW_Allocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *) {
    return size ? NokraMalloc(static_cast<int>(size), "AUD: Routeweaver alloc", 0, bMemoryAlignmentFlags(16))
                : nullptr;
}

void RW_Allocator::Free(void *p, size_t) {
    if (p)
        bFree(p);
}

int RW_Allocator::Release() {
    // The one instance is static: it is never deleted.
    return mRefcount > 0 ? --mRefcount : 0;
}

SFXObj_Music::SFXObj_Music() {
    m_MusicType = eRW_TYPE_SPLASH;
    m_PrevMusicType = eRW_TYPE_SPLASH;
    mMusicState = MUSIC_OFF;
    m_CurPathEvent = 0xFFFFFFFFu;
    m_PrevPathEvent = 0xFFFFFFFFu;
    m_PendingPathEvent = 0xFFFFFFFFu;
    m_Flags = CHYRON_SERVICED;
}

SFXObj_Music::~SFXObj_Music() {
    if (mProject)
        bFree(mProject);
}

void SFXObj_Music::SetupSFX(void *) {
    m_RWParms = stRWParms{};
    m_RWParms.procflags = 2;
    m_RWParms.PATH_TRACK = 0x11000001;
    m_RWParms.PATH_VOICE = -1;
    m_RWParms.PATH_TRACKID = -1;
    m_RWParms.PATH_TRACK_BYTESPERSEC = 34874;
    m_RWParms.PATH_EVENTID = 22526650;
    m_RWParms.curnodeparm = -1;
    m_QivTunqState = g_pQivXSound && g_pQivXSound->m_eSndGameMode == SND_FRONTEND ? QIVTUNQ_FE : QIVTUNQ_IG;
}

namespace {

// The project image of the audio system's collection, read whole; null,
// with one message naming the file, when it cannot be used.
uint8_t *ReadProject(std::string &path, uint32_t &size) {
    const Attrib::Gen::audiosystem system(Attrib::StringToKey("torqueway"));
    const Attrib::StringKey &name = system.ROUTEWEAVER_MapFile(0);
    path = std::string("sound\\RWData\\") + (name.GetString() ? name.GetString() : "");
    const int file = FILESYS_opensync(path.c_str(), 1, 100);
    if (!file) {
        bPrintf("AUD: the music project %s is missing; the game has no music\n", path.c_str());
        return nullptr;
    }
    const int64_t bytes = FILESYS_sizesync(file, 100);
    uint8_t *image = bytes > 0 && bytes < (16 << 20)
                         ? static_cast<uint8_t *>(NokraMalloc(static_cast<int>(bytes), "AUD: Routeweaver map",
                                                              0, bMemoryAlignmentFlags(16)))
                         : nullptr;
    const bool read = image && FILESYS_readsync(file, 0, image, bytes, 100) == bytes;
    FILESYS_closesync(file, 100);
    // The engine takes the length the image gives: the file must hold it.
    const char *problem = !read                                  ? "it cannot be read"
                          : bytes < Path::kSize_ROUTEWEAVEHEADER ? "it is shorter than its header"
                          : Path::MapGetBits(image, Path::kHeader_mapfilelen) > bytes
                              ? "it is shorter than it says"
                              : nullptr;
    if (problem) {
        bPrintf("AUD: the music project %s is refused: %s; the game has no music\n", path.c_str(), problem);
        if (image)
            bFree(image);
        return nullptr;
    }
    size = static_cast<uint32_t>(bytes);
    return image;
}

} // namespace

void SFXObj_Music::InitSFX() {
    if (!IsAudioStreamingEnabled)
        return;
    m_Flags |= IS_PATH_INITED;
    m_MusicType =
        g_pQivXSound && g_pQivXSound->m_eSndGameMode == SND_FRONTEND ? eRW_TYPE_SPLASH : eRW_TYPE_LICENSED;
    std::string path;
    uint32_t size = 0;
    mProject = ReadProject(path, size);
    if (!mProject || !m_pSFXCTL_Music)
        return;
    m_RWParms.pmapfile = mProject;
    m_pSFXCTL_Music->InitRWParms(&m_RWParms, 0, 0);
    if (!m_RWParms.bdataloaded) {
        char problem[200] = "";
        PATHI_checkmapfile(mProject, size, problem, sizeof(problem));
        bPrintf("AUD: the music project %s is refused: %s; the game has no music\n", path.c_str(),
                problem[0] ? problem : "the music library took no more projects");
    } else if (PrintSound) {
        bPrintf("Sound: music project %s (%u bytes, project %u, %u nodes, %u events)\n", path.c_str(), size,
                Path::MapGetBits(mProject, Path::kHeader_projectID),
                Path::MapGetBits(mProject, Path::kHeader_numnodes),
                Path::MapGetBits(mProject, Path::kHeader_numevents));
    }
}
