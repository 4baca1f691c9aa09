#pragma once
// The subtitle screen ("FESubtitler.fng"): only the subtitles of a named
// sequence, beside an in-game cinematic; their clock starts with the screen.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class SubTitler;

class FESubtitler : public MenuScreen, public IUnplugErrorAllowable {
public:
    static constexpr int kMaxMovieName = 64;
    explicit FESubtitler(ScreenConstructorData *data);
    ~FESubtitler() override;
    static MenuScreen *Create(ScreenConstructorData *data) { return new FESubtitler(data); }
    // A null name is ignored; else at most 64 characters.
    static void SetMovieName(const char *name);
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    bool IsUnplugMessageAllowed() override;
    SubTitler *GetSubtitler() const { return mpSubtitler; }

    static char MovieFilename[kMaxMovieName];

private:
    SubTitler *mpSubtitler = nullptr;
};
