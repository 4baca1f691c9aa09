/*
 * Loads the entries of one movie and steps through them as tick messages arrive. BeginningMovie
 * loads the data, NotifyFirstFrame starts the clock of the current subtitler, and Update does
 * nothing until both have happened, then hands each due key to OnKeyFrameUpdate. Load stops the
 * clock again, so the first-frame notice has to come after it. GenericSubTitler looks up its text
 * and backing objects in OnLoad and shows or hides them according to the key.
 */
#include "MoviePlayer/SubTitler.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

SubTitler *SubTitler::s_pCurrentSubtitler = nullptr;

namespace {
constexpr unsigned int kStringText = 0x599B8442;    // SUBTITLES_TEXT
constexpr unsigned int kBackingObject = 0x8BD49BCC; // SUBTITLES_BACKING
} // namespace

// The end entry is not counted. For example, 20 bytes hold two whole entries and 4 stray bytes; if
// the second entry's time is 0xFFFF the result is 1, and without an end entry it is 2.
int CountSubtitleEntries(const char *name, const uint8_t *data, int size) {
    if (!data || size < static_cast<int>(sizeof(SubtitleEntry))) {
        bReleasePrintf("SUBTITLES: %s holds %d bytes, less than one entry; no subtitles\n", name, size);
        return 0;
    }
    const int whole = size / static_cast<int>(sizeof(SubtitleEntry));
    for (int i = 0; i < whole; ++i) {
        uint16_t time;
        // The time is the first two bytes of an entry; copying them makes no demand on the
        // alignment of the buffer.
        std::memcpy(&time, data + i * 8, 2);
        if (time == 0xFFFF)
            return i;
    }
    bReleasePrintf("SUBTITLES: %s has no end entry; its %d whole entries are used\n", name, whole);
    return whole;
}

SubTitler::SubTitler()
    : m_TimeElapsed(0.0f), m_LastTime(0), m_SubtitlePaused(false), m_CurrentKeyFrame(0), m_pData(nullptr),
      m_NumEntries(0), m_ClockStarted(false) {
    m_PackageName[0] = 0;
    s_pCurrentSubtitler = this;
}

SubTitler::~SubTitler() {
    Unload();
    // A newer subtitler may have taken over the pointer since, and it must stay current when an
    // older one is destroyed.
    if (s_pCurrentSubtitler == this)
        s_pCurrentSubtitler = nullptr;
}

bool SubTitler::ShouldShowSubTitles() {
    return BuildRegion::ShouldShowSubtitles();
}

SubTitler *SubTitler::CreateSubTitler(const char *) {
    // The caller owns the new object.
    return new GenericSubTitler();
}

void SubTitler::BeginningMovie(const char *movie, const char *package) {
    if (ShouldShowSubTitles()) {
        Load(movie, package);
        if (movie && movie[0])
            bPrintf("SUBTITLES: \"%s\": %d subtitle entries\n", movie, m_NumEntries);
    } else if (movie && movie[0]) {
        bPrintf("SUBTITLES: \"%s\": no subtitles in %s\n", movie,
                Localize::GetLanguageName(Localize::GetCurrentLanguage()));
    }
    // This runs with or without subtitles, so the object named after the movie gets its script
    // either way.
    if (movie && package)
        FE::Object::SetScript(package, FEHashUpper(movie), FEHash("SHOW"), true);
}

void SubTitler::Load(const char *movie, const char *package) {
    // The old entries go first, so each early return below leaves no data and Update stays idle.
    Unload();
    if (!movie)
        return;
    char path[kNameSize];
    using namespace Localize;
    // The file of the current language is preferred, and one without a language suffix is the
    // fallback: for a movie "intro" in "French", intro_French.sub and then intro.sub.
    bSNPrintf(path, sizeof(path), "SUBTITLES\\%s_%s.sub", movie, GetLanguageName(GetCurrentLanguage()));
    if (!bFileExists(path))
        bSNPrintf(path, sizeof(path), "SUBTITLES\\%s.sub", movie);
    int size = 0;
    void *data = bFileExists(path) ? bGetFile(path, &size, 0) : nullptr;
    if (!data)
        return;
    m_NumEntries = CountSubtitleEntries(path, static_cast<const uint8_t *>(data), size);
    if (m_NumEntries == 0) {
        bFree(data);
        return;
    }
    // From here the subtitler owns the buffer, and Unload frees it.
    m_pData = static_cast<SubtitleEntry *>(data);
    m_TimeElapsed = 0.0f;
    m_LastTime = 0;
    m_ClockStarted = false;
    m_CurrentKeyFrame = 0;
    bSNPrintf(m_PackageName, sizeof(m_PackageName), "%s", package ? package : "");
    if (package) {
        const bool wide = DALInt(DAL_OPTIONS_WIDESCREEN) != 0;
        FE::Object::SetScript(package, FEHash("LETTERBOX_SCALER"), FEHash(wide ? "WIDESCREEN" : "REGULAR"),
                              true);
    }
    OnLoad(movie);
}

void SubTitler::Unload() {
    if (m_pData)
        bFree(m_pData);
    // Clearing the pointer lets Unload run again, as it does in Load and the destructor, without
    // freeing twice.
    m_pData = nullptr;
    m_NumEntries = 0;
}

void SubTitler::NotifyFirstFrame() {
    if (s_pCurrentSubtitler)
        s_pCurrentSubtitler->Start();
}

void SubTitler::Start() {
    // Counting from now leaves out the time between loading and the first picture.
    m_LastTime = static_cast<uint32_t>(RealTimer.GetPackedTime());
    m_ClockStarted = true;
}

void SubTitler::Pause() {
    m_SubtitlePaused = true;
}

void SubTitler::UnPause() {
    m_SubtitlePaused = false;
    // The time spent paused is skipped by measuring from now.
    m_LastTime = static_cast<uint32_t>(RealTimer.GetPackedTime());
}

// Each call moves the clock on, so this is more than a getter. One tick of the timer counts as
// 0.00025 s: a difference of 2000 adds 0.5 s. The unsigned subtraction stays right when the 32-bit
// time wraps. While paused only m_LastTime moves.
float SubTitler::GetElapsedTime() {
    const uint32_t now = static_cast<uint32_t>(RealTimer.GetPackedTime());
    if (!m_SubtitlePaused)
        m_TimeElapsed += static_cast<float>(now - m_LastTime) * 0.00025f;
    m_LastTime = now;
    return m_TimeElapsed;
}

void SubTitler::Update(unsigned int message) {
    if (message != kTickMessage || !m_pData || !m_ClockStarted)
        return;
    const float t = GetElapsedTime();
    if (m_CurrentKeyFrame >= m_NumEntries)
        return;
    const float tenths = t * 10.0f;
    // The limits keep the conversion within 16 bits, since converting a float outside that range
    // is undefined. At 12.34 s the value is 123, so an entry timed 123 is due and one timed 124
    // waits.
    const uint16_t now = tenths >= 65535.0f ? 0xFFFF : static_cast<uint16_t>(tenths > 0.0f ? tenths : 0.0f);
    SubtitleEntry e;
    std::memcpy(&e, m_pData + m_CurrentKeyFrame, sizeof(e));
    if (e.mTime == 0xFFFF || now < e.mTime)
        return;
    bPrintf("SUBTITLES: entry %d (key %08X) at %.2f s\n", m_CurrentKeyFrame, e.mKey, t);
    OnKeyFrameUpdate(e.mKey);
    // At most one entry is shown per tick, so after a long frame the overdue ones follow on the
    // next ticks, in order.
    m_CurrentKeyFrame += 1;
}

void GenericSubTitler::OnLoad(const char *) {
    m_pString = FE::String::FindString(m_PackageName, kStringText);
    m_pBacking = FE::Object::FindObject(m_PackageName, kBackingObject);
    if (!m_pString)
        return;
    FE::String::Printf(m_pString, "");
    FE::Object::SetInvisible(m_pString);
    FE::Object::SetScript(m_pString, FEHash("SHOWSUBS"), true);
}

void GenericSubTitler::OnKeyFrameUpdate(unsigned int key) {
    // A key without a string is treated like the null key and clears the subtitle.
    const char *text = Localize::DoesStringExist(key) ? Localize::GetLocalizedString(key) : nullptr;
    float x = 0.0f, y = 0.0f;
    if (key != kNullKey && text && text[0]) {
        if (!m_pString)
            return;
        FE::String::SetLanguageHash(m_pString, key);
        if (m_pBacking) {
            float sx = 0.0f, sy = 0.0f;
            // The text is set before its position is read; the backing then takes the text's top
            // and keeps its own x.
            FE::Object::GetTopLeft(m_pString, sx, sy);
            FE::Object::GetTopLeft(m_pBacking, x, y);
            FE::Object::SetTopLeft(m_pBacking, x, sy);
        }
        FE::Object::SetVisible(m_pString);
        return;
    }
    if (m_pBacking) {
        FE::Object::GetTopLeft(m_pBacking, x, y);
        // The backing is hidden by moving it to y 6000, not by its visibility; the branch above
        // brings it back by setting y again. The two must change together.
        FE::Object::SetTopLeft(m_pBacking, x, 6000.0f);
    }
    if (m_pString) {
        FE::String::Printf(m_pString, "");
        FE::Object::SetInvisible(m_pString);
    }
}
