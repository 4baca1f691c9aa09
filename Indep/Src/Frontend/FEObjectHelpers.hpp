#pragma once
// What screens, widgets and the HUD use to find and change engine objects
// by package name and name hash. Every function takes a missing object or
// package and then does nothing or answers a neutral value.

#include "FEng/FEMath.hpp"
#include "FEng/FEObject.hpp"
// LocSNPrintf and HashString.
#include "Frontend/Localization/FEString.hpp"

#include <cstdarg>
#include <cstdint>

class FEGroup;
class FEString;
class FEImage;
class FEMovie;
class FEMultiImage;
class FEScript;

// The last button chosen on each screen.
struct ScreenButtonDatum {
    uint32_t ScreenHash = 0; // 0: free
    uint8_t LastButton = 0;
    uint32_t GameMode = 0;
};
struct ScreenButtonData {
    static constexpr int kNumRecords = 50;
    ScreenButtonDatum Records[kNumRecords];
};
extern ScreenButtonData gScreenButtonData;

namespace FE {

namespace Object {
// Told of each lookup the package data cannot answer: an object asked for in
// a loaded package that has none of that name (script 0), or a script played
// on an object that lacks it (package null when asked by object). Null: no
// one is told.
using MissedLookupWatch = void (*)(const char *package, unsigned int hash, unsigned int script);
void SetMissedLookupWatch(MissedLookupWatch watch);

FEObject *FindObject(const char *package, unsigned int hash);
FEGroup *FindGroup(const char *package, unsigned int hash);
void SetVisibility(FEObject *obj, bool visible);
inline void SetVisible(FEObject *obj) {
    SetVisibility(obj, true);
}
inline void SetInvisible(FEObject *obj) {
    SetVisibility(obj, false);
}
void SetVisible(const char *package, unsigned int hash);
void SetInvisible(const char *package, unsigned int hash);
void SetScript(FEObject *obj, unsigned int id, bool restart);
void SetScript(const char *package, unsigned int hash, unsigned int id, bool restart);
FEScript *GetScript(FEObject *obj, unsigned int id);
FEScript *GetScript(const char *package, unsigned int hash, unsigned int id);
bool IsScriptSet(FEObject *obj, unsigned int id);
bool IsScriptSet(const char *package, unsigned int hash, unsigned int id);
bool IsScriptRunning(FEObject *obj, unsigned int id);

void GetTopLeft(FEObject *obj, float &x, float &y);
void GetBottomRight(FEObject *obj, float &x, float &y);
void GetCenter(FEObject *obj, float &x, float &y);
void SetTopLeft(FEObject *obj, float x, float y);
void SetBottomRight(FEObject *obj, float x, float y);
void SetCenter(FEObject *obj, float x, float y);
void GetSize(FEObject *obj, float &w, float &h);
void SetSize(FEObject *obj, float w, float h);
float GetScaleX(FEObject *obj);
float GetScaleY(FEObject *obj);
void SetScaleX(FEObject *obj, float s);
void SetScaleY(FEObject *obj, float s);

void SetRotationZ(FEObject *obj, float degrees);
float CalculateAngle(float v, float a, float b, float c, float d);
void SetMultiImageRot(FEMultiImage *image, float angle);
void SetMultiImageRot(FEMultiImage *image, float v, float a, float b, float c, float d);
void SetMultiImageTopLeftUVs(FEMultiImage *image, const FEVector2 &ul, int layer);
void SetMultiImageBottomRightUVs(FEMultiImage *image, const FEVector2 &lr, int layer);
void SetMultiImageHorizontalSlide(FEMultiImage *image, float x, int layer);

void GetTopLeftUV(FEImage *image, float &u, float &v);
void GetBottomRightUV(FEImage *image, float &u, float &v);
void SetTopLeftUV(FEImage *image, float u, float v);
void SetBottomRightUV(FEImage *image, float u, float v);
void SetColor(FEObject *obj, unsigned int packed);
void SetColor(FEObject *obj, const FEColor &colour);
FEColor GetObjectColor(FEObject *obj);

bool Get2DExtentsForMouse(FEObject *obj, FERect &rect);
void FixInvertedRect(FERect &rect);
bool TestForIntersection(float x, float y, FEObject *obj);
} // namespace Object

namespace Image {
FEImage *FindImage(const char *package, unsigned int hash);
void SetTextureHash(FEImage *image, unsigned int hash);
void SetTextureHash(const char *package, unsigned int hash, unsigned int texture);
inline void SetButtonTexture(FEImage *image, unsigned int hash) {
    SetTextureHash(image, hash);
}
} // namespace Image

namespace String {
// The shared buffer of formatted texts (at most 1,023 characters).
constexpr int kPrintfBufferSize = 1024;
FEString *FindString(const char *package, unsigned int hash);
void SetLanguageHash(FEString *string, unsigned int hash);
void SetLanguageHash(FEObject *obj, unsigned int hash);
void SetLanguageHash(const char *package, unsigned int hash, unsigned int languageHash);
void SetString(FEObject *obj, const short *text);
void SetString(const char *package, unsigned int hash, const short *text);
// The formatted text (placeholders {n:d}, {n:s}, {n:f.k}, as localised
// texts carry them) on a string, or on every string of a group. A text is
// never read as a printf format; a placeholder without its argument prints
// nothing. -1 without an object.
int PrintfText(FEObject *obj, const char *text);
template <class... Args> int Printf(FEObject *obj, const char *format, Args... args) {
    if (!obj)
        return -1;
    if (!format)
        return 0;
    char text[kPrintfBufferSize];
    const int n = LocSNPrintf(text, kPrintfBufferSize, format, args...);
    const int r = PrintfText(obj, text);
    return obj->Type == FE_String ? (n < 0 ? 0 : n) : r;
}
template <class... Args>
int Printf(const char *package, unsigned int hash, const char *format, Args... args) {
    FEObject *obj = Object::FindObject(package, hash);
    const int r = obj ? Printf(obj, format, args...) : -1;
    return r < 0 ? r : 0;
}
template <class... Args> int Printf(const char *package, FEObject *obj, const char *format, Args... args) {
    const int r = package ? Printf(obj, format, args...) : -1;
    return r < 0 ? r : 0;
}
int DoFEngPrintf(FEString *string, const char *format, va_list args);
int DoFEngPrintf(FEString *string, char *text, int length);
int SNPrintf(char *out, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
char *SNMakeHidden(char *out, int size, const unsigned short *text);
} // namespace String

namespace Button {
void SetCurrentButton(const char *package, unsigned int hash, bool highlight);
void SetCurrentButton(const char *package, FEObject *button, bool highlight);
FEObject *GetCurrentButton(const char *package);
void SetButtonState(const char *package, unsigned int hash, bool enabled);
inline void EnableButton(const char *package, unsigned int hash) {
    SetButtonState(package, hash, true);
}
inline void DisableButton(const char *package, unsigned int hash) {
    SetButtonState(package, hash, false);
}
void SetLastButton(const char *package, unsigned char button);
ScreenButtonDatum *FindScreenButtonDatum(unsigned int hash);
ScreenButtonDatum *FindAvailableButtonDatum();
} // namespace Button

namespace Movie {
// The name is cut to 255 characters and the terminator.
void SetMovieName(FEMovie *movie, const char *name);
void SetMovieName(const char *package, unsigned int hash, const char *name);
} // namespace Movie

} // namespace FE

// Callbacks a group applies to every child (FEGroup::ForAllChildren); each
// changes the string children only and goes on over all of them.
// The 8-bit text, as FE::String::DoFEngPrintf puts it (each child gets the
// whole text, cut to its own buffer).
class FEngGroupFEPrintf : public FEObjectCallback {
public:
    explicit FEngGroupFEPrintf(const char *text) : string(text) {}
    bool Callback(FEObject *obj) override;
    const char *string;
};
// The 16-bit text (FE::String::SetString).
class FEngSetGroupString : public FEObjectCallback {
public:
    explicit FEngSetGroupString(const short *text) : string(text) {}
    bool Callback(FEObject *obj) override;
    const short *string;
};
// The language text of a label hash (FE::String::SetLanguageHash).
class FEngSetGroupLanguageHash : public FEObjectCallback {
public:
    explicit FEngSetGroupLanguageHash(unsigned int hash) : Hash(hash) {}
    bool Callback(FEObject *obj) override;
    unsigned int Hash;
};
