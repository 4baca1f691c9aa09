#pragma once
// The credits roll ("Credits.fng"): the credits file of the language is
// read once and cut into display lines of at most 127 characters; each
// line goes up the screen as a copy of the package's prototype text, one
// per request of the package, at most one per 250 ms and 30 alive, the
// roll starting again after the last line.

#include "Frontend/Localization/UnicodeFile.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <vector>

class FEObject;
class FEString;

class FeCreditsScreen : public MenuScreen {
public:
    static constexpr int kLineSize = 128;
    static constexpr int kWrapWidth = 45;
    static constexpr int kPieceWidth = 80;
    static constexpr int kMaxActiveLines = 30;
    static constexpr float kSpawnIntervalMs = 250.0f;
    static constexpr unsigned int kStart = 0x8766253Au;
    static constexpr unsigned int kTick = 0xC98356BAu;
    static constexpr unsigned int kRequestLine = 0xE6E946B8u;
    static constexpr unsigned int kLineDone = 0x29161540u;
    static constexpr unsigned int kPrototype = 0xE6093486u;
    static inline FeCreditsScreen *sInstance = nullptr;

    explicit FeCreditsScreen(ScreenConstructorData *data);
    ~FeCreditsScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void Setup();

    // "CREDITS\<prefix><LANGUAGE>.TXT" of the current language.
    static void GetCreditsFileName(char *out, int size);
    // Cuts a credits line into display lines: pieces at '^', pieces of 80
    // characters or more broken at their last space before each multiple of 80.
    static void AddStringToBuffer(std::vector<char *> &buffer, const char *text);
    static void AddSingle(std::vector<char *> &buffer, const char *text, int length);
    static void AddMultiple(std::vector<char *> &buffer, const char *text, int length);
    // Every line of a loaded file, after wrapping at 45 characters.
    static void ReadLines(UnicodeFile &file, std::vector<char *> &buffer);
    static void DestroyBuffer(std::vector<char *> &buffer);

    const std::vector<char *> &GetLines() const { return mBuffer; }
    int GetNumActiveLines() const { return mNumActiveLines; }

    std::vector<char *> mBuffer;
    UnicodeFile mCreditsFile;
    bool mSpawnRequested = false;
    int mNumActiveLines = 0;
    float mTimeElapsed = 0.0f;
    unsigned int mLastTime = 0;
    unsigned int mNextLine = 0;
    FEString *mPrototypeString = nullptr;
    std::vector<FEObject *> mPendingDeleteList;

private:
    void InitBuffer();
    void CleanupOldLines();
    void GetElapsedTime();
    void SpawnNextLine();
};
