/*
 * Rolls the credits: reads a text file for the language, cuts it into short lines and turns them
 * one by one into moving text objects. The constructor fills mBuffer; Setup then finds the
 * prototype string and starts the clock, and both are needed before a line can appear. On each
 * tick finished objects are freed, time is added up and, if a line was requested, the next one is
 * cloned from the prototype. Lines report their own end by message and are deleted on a later
 * tick.
 */
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>
#include <cstring>

namespace {

// The game's real-time clock in milliseconds, so a replay rolls alike.
unsigned int NowMs() {
    // Four units of packed time make a millisecond: 8000 gives 2000.
    return static_cast<unsigned int>(RealTimer.PackedTime) / 4u;
}

// Whether a line holds the font's colour controls (their high bit set).
bool HasControlCharacters(const unsigned short *line) {
    for (; *line; ++line)
        if (*line & 0x8000u)
            return true;
    return false;
}

} // namespace

FeCreditsScreen::FeCreditsScreen(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    mBuffer.reserve(128);
    InitBuffer();
}

FeCreditsScreen::~FeCreditsScreen() {
    DestroyBuffer(mBuffer);
    mCreditsFile.Unload();
    if (sInstance == this)
        sInstance = nullptr;
}

// Language 0 has a file for each region: NA_ or UK_ goes before the language name, and a build for
// neither reads CREDITS\GERMAN.TXT. Other languages use their name without a prefix.
void FeCreditsScreen::GetCreditsFileName(char *out, int size) {
    const Localize::eLanguages language = Localize::GetCurrentLanguage();
    const char *prefix = "";
    const char *name = Localize::GetLanguageName(language);
    if (static_cast<int>(language) == 0) {
        if (BuildRegion::IsAmerica())
            prefix = "NA_";
        else if (BuildRegion::IsEurope())
            prefix = "UK_";
        else
            name = "GERMAN";
    }
    std::snprintf(out, static_cast<size_t>(size), "CREDITS\\%s%s.TXT", prefix, name ? name : "");
}

// The buffer owns its lines, each made with new[] in AddSingle, so they are released one by one
// before the pointers are dropped.
void FeCreditsScreen::DestroyBuffer(std::vector<char *> &buffer) {
    for (char *line : buffer)
        delete[] line;
    buffer.clear();
}

void FeCreditsScreen::AddSingle(std::vector<char *> &buffer, const char *text, int length) {
    char *line = new char[kLineSize];
    // A line of 128 or more characters without a space is cut at 127.
    const int n = length < kLineSize - 1 ? length : kLineSize - 1;
    std::memcpy(line, text, static_cast<size_t>(n));
    line[n] = '\0';
    buffer.push_back(line);
}

// Cuts a long piece at spaces. The cut is tried where i is a multiple of kPieceWidth, counted from
// the start of the text and not from the last cut, so the part carried over from the last space
// can make a line longer than kPieceWidth.
void FeCreditsScreen::AddMultiple(std::vector<char *> &buffer, const char *text, int length) {
    int lastSpace = 0;
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (i != 0 && i % kPieceWidth == 0) {
            AddSingle(buffer, text + start, lastSpace - start);
            // The next line starts on the space itself, so that space is its first character.
            start = lastSpace;
        } else if (text[i] == ' ') {
            lastSpace = i;
        }
        // A run with no space to cut at would outgrow its line: cut it at 127.
        if (i - start >= kLineSize - 1) {
            AddSingle(buffer, text + start, kLineSize - 1);
            start += kLineSize - 1;
            // Moved along with start, or the next cut would get a negative length. With start at 0
            // and no space, i = 127 stores characters 0 to 126 and both become 127.
            lastSpace = start;
        }
    }
    // A single character left over, such as the space of the last cut, makes no line of its own.
    if (length - start >= 2)
        AddSingle(buffer, text + start, length - start);
}

// '^' separates lines within one text, and empty pieces are skipped: "A^^B" gives the two lines A
// and B.
void FeCreditsScreen::AddStringToBuffer(std::vector<char *> &buffer, const char *text) {
    if (!text)
        return;
    const char *piece = text;
    for (;;) {
        const char *end = std::strchr(piece, '^');
        const int length = static_cast<int>(end ? end - piece : static_cast<long>(std::strlen(piece)));
        if (length > 0) {
            if (length < kPieceWidth)
                AddSingle(buffer, piece, length);
            else
                AddMultiple(buffer, piece, length);
        }
        if (!end)
            break;
        piece = end + 1;
    }
}

// A line takes one of three routes to packed text: '$' marks the key of a localized string, colour
// controls need the special conversion, and the rest is packed directly.
void FeCreditsScreen::ReadLines(UnicodeFile &file, std::vector<char *> &buffer) {
    file.LineWrap(kWrapWidth);
    for (const unsigned short *line = file.First(); line; line = file.Next()) {
        // Cleared for every line, so a conversion that writes nothing gives an empty text, which
        // adds no line.
        char text[1024] = {};
        if (line[0] == '$') {
            char key[256] = {};
            FEWideString(reinterpret_cast<const short *>(line + 1)).ConvertFromSpecial(key, sizeof key);
            Localize::GetLocalizedString(text, sizeof text, FE::String::HashString("%s", key));
        } else if (HasControlCharacters(line)) {
            FEWideString(reinterpret_cast<const short *>(line)).ConvertFromSpecial(text, sizeof text);
        } else {
            // Packed as the language's texts are: the low byte alone would
            // lose the letters of a language beyond Latin-1.
            Localize::WideStringToPackedString(text, sizeof text, line);
        }
        // AddStringToBuffer searches for the end of the text, so a terminator is forced whatever
        // the conversions wrote.
        text[sizeof text - 1] = '\0';
        AddStringToBuffer(buffer, text);
    }
}

// If the file does not load, the buffer stays empty and SpawnNextLine simply does nothing.
void FeCreditsScreen::InitBuffer() {
    char name[32] = {};
    GetCreditsFileName(name, sizeof name);
    if (mCreditsFile.Load(name))
        ReadLines(mCreditsFile, mBuffer);
    mNextLine = 0;
}

void FeCreditsScreen::Setup() {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kStart, PackageFilename, nullptr);
    mPrototypeString = FE::String::FindString(PackageFilename, kPrototype);
    // Start of the first interval. A tick before this would measure from a time that was never
    // taken.
    mLastTime = NowMs();
}

// Frees the lines that ended since the last tick. Each object leaves the package and the render
// cache before it is deleted, so neither keeps a pointer to it.
void FeCreditsScreen::CleanupOldLines() {
    FEPackage *package = cFEng::mInstance ? cFEng::mInstance->FindPackage(PackageFilename) : nullptr;
    for (FEObject *obj : mPendingDeleteList) {
        if (package)
            package->RemoveObject(obj);
        if (cFEngRender::mInstance)
            cFEngRender::mInstance->RemoveCachedRender(obj);
        delete obj;
        --mNumActiveLines;
    }
    mPendingDeleteList.clear();
}

void FeCreditsScreen::GetElapsedTime() {
    const unsigned int now = NowMs();
    mTimeElapsed += static_cast<float>(now - mLastTime);
    mLastTime = now;
}

void FeCreditsScreen::SpawnNextLine() {
    if (mBuffer.empty() || !mPrototypeString)
        return;
    // After the last line the credits begin again from the first.
    if (mNextLine >= mBuffer.size())
        mNextLine = 0;
    const char *line = mBuffer[mNextLine++];
    FEPackage *package = cFEng::mInstance ? cFEng::mInstance->FindPackage(PackageFilename) : nullptr;
    if (!package)
        return;
    auto *clone = static_cast<FEString *>(mPrototypeString->Clone(false));
    // The clone must not go on using a cached render carried over from the prototype.
    clone->Cached = nullptr;
    // Colour and placement are copied by hand, so each line sets out from where the prototype
    // stands.
    if (FEObjData *to = clone->GetObjData()) {
        if (const FEObjData *from = mPrototypeString->GetObjData()) {
            to->Col = from->Col;
            to->Pivot = from->Pivot;
            to->Pos = from->Pos;
            to->Rot = from->Rot;
            to->Size = from->Size;
        }
    }
    unsigned int script = FEHashUpper("ROLLCREDIT");
    // A leading '#' marks a heading. It is not shown, and the script hash is continued from
    // ROLLCREDIT with _HEADER, which selects the heading's own script.
    if (line[0] == '#') {
        ++line;
        script = bStringHash("_HEADER", script);
    }
    // A stored line has at most 127 characters and its terminator, so kLineSize units are enough.
    unsigned short wide[kLineSize] = {};
    Localize::PackedStringToWideString(wide, kLineSize, line);
    FE::String::SetString(clone, reinterpret_cast<const short *>(wide));
    FE::Object::SetScript(clone, script, true);
    package->AddObject(clone);
    ++mNumActiveLines;
}

void FeCreditsScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    switch (msg) {
    case kTick:
        CleanupOldLines();
        GetElapsedTime();
        // A request stays pending until there is room and the interval has passed. Cleanup has
        // already run, so a place freed in this tick can be used at once.
        if (mSpawnRequested && mNumActiveLines < kMaxActiveLines && mTimeElapsed > kSpawnIntervalMs) {
            SpawnNextLine();
            mSpawnRequested = false;
            // Reset only by a spawn: time goes on adding up without a request, and a late one is
            // served on the next tick.
            mTimeElapsed = 0.0f;
        }
        break;
    case kRequestLine:
        mSpawnRequested = true;
        break;
    // Only queued here; the object is deleted on the next tick, not while its own message is being
    // handled.
    case kLineDone:
        if (obj)
            mPendingDeleteList.push_back(obj);
        break;
    default:
        break;
    }
}
