#pragma once
// Subtitles of a movie: a timing file of the current language maps tenths
// of a second (from the first picture) to string keys; the subtitler shows
// the next one on the front end's tick once its time has come. Its clock is
// the main loop's real-time step, so a replay shows each on the same frame.

#include <cstdint>

class FEString;
class FEObject;

struct SubtitleEntry {
    uint16_t mTime; // tenths of a second; 0xFFFF ends the list
    uint16_t mPad;
    uint32_t mKey;
};
static_assert(sizeof(SubtitleEntry) == 8);

class SubTitler {
public:
    static constexpr unsigned int kTickMessage = 0xC98356BA;
    static constexpr unsigned int kNullKey = 0x001A20BA; // "NULL"
    static constexpr int kNameSize = 64;

    SubTitler();
    virtual ~SubTitler();
    virtual bool CanStartRandomizingStrings() const { return false; }
    virtual bool ShouldShowSubTitles();
    virtual void OnLoad(const char *movie) { (void)movie; }
    virtual void OnKeyFrameUpdate(unsigned int key) = 0;

    static SubTitler *CreateSubTitler(const char *movie);
    void BeginningMovie(const char *movie, const char *package);
    void Load(const char *movie, const char *package);
    void Unload();
    static void NotifyFirstFrame();
    void Start();
    void Pause();
    void UnPause();
    float GetElapsedTime();
    void Update(unsigned int message);
    // Whole entries of the loaded file (the last whole one ends the list).
    int GetNumEntries() const { return m_NumEntries; }
    int GetCurrentKeyFrame() const { return m_CurrentKeyFrame; }
    bool IsClockRunning() const { return m_ClockStarted; }

    static SubTitler *s_pCurrentSubtitler;

    float m_TimeElapsed;
    uint32_t m_LastTime; // the real-time clock at the last update
    bool m_SubtitlePaused;
    int m_CurrentKeyFrame;
    SubtitleEntry *m_pData;
    char m_PackageName[kNameSize];

protected:
    int m_NumEntries;
    bool m_ClockStarted;
};

class GenericSubTitler : public virtual SubTitler {
public:
    void OnLoad(const char *movie) override;
    void OnKeyFrameUpdate(unsigned int key) override;

    FEString *m_pString = nullptr;
    FEObject *m_pBacking = nullptr;
};

// Reads a timing file's bytes into whole entries; the count, with a message
// naming the file when it holds none or runs past its end.
int CountSubtitleEntries(const char *name, const uint8_t *data, int size);
