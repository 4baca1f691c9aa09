/*
 * Configures the render targets and decides what the display circuits show. SetScreenBuffers fills
 * the shared RenderTargets table from the VRAM layouts, and must run before MaybeChange, which
 * fits each view's rectangle into the main draw buffer and derives the projection offsets from it.
 * ViewMode::Update picks a mode from the cameras that exist. eSwapScreenBuffers exchanges the
 * shown and drawn frame buffers, and ePutDisplayEnvironment writes the shown one to the GS display
 * registers. The Attach functions append GS packets to a DMA chain, using frame memory and the
 * packets the targets already hold.
 */
#include "MoviePlayer/MoviePlayer.hpp"
#include "Lumivex/eScreenBuffersE.hpp"

#include "Host/display/Display.hpp"
#include "Host/display/Window.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/gs/Gs.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"

#include <cstdint>

int ViewMode::CurrentViewMode = EVIEWMODE_NONE;
int ViewMode::RenderingViewMode = EVIEWMODE_NONE;
// Zero means no override; any other value replaces CurrentViewMode when MaybeChange picks the mode
// to render.
int ViewMode::TweakerViewMode = EVIEWMODE_NONE;

int DisplayBufferMode = EDISP_FULLHEIGHT;
int PreviousDisplayBufferMode = EDISP_NONE;

namespace {

constexpr BufferParams kShown = {0,   0, 8,   8,  1, 652, 50, 0, 0,    4,   0,  2560,
                                 448, 1, 652, 50, 0, 1,   4,  0, 2560, 448, 128};
// Differs from kShown in four fields only: two hold 0 instead of 1, and two hold 0 instead of 448.
constexpr BufferParams kHidden = {0, 0, 8,   8,  0, 652, 50, 0, 0,    4, 0,  2560,
                                  0, 0, 652, 50, 0, 1,   4,  0, 2560, 0, 128};

} // namespace

// Rows 3 and 4 are zero-filled, so pointing CurrentBufferParameters at them turns both display
// circuits off.
BufferParams BufferParameters[5][2] = {{kHidden, kHidden}, {kShown, kShown}, {kShown, kShown}, {}, {}};
BufferParams *CurrentBufferParameters = &BufferParameters[0][0];

float NTSCAspectRatio3dx = 1.0f, NTSCAspectRatio3dxWide = 0.78f, NTSCAspectRatio3dy = 1.1f,
      NTSCAspectRatio2dx = 0.8f, NTSCAspectRatio2dxWide = 0.6f, NTSCAspectRatio2dy = 0.9333334f;
float PALAspectRatio3dx = 1.0f, PALAspectRatio3dxWide = 0.71f, PALAspectRatio3dy = 1.365f,
      PALAspectRatio2dx = 0.8f, PALAspectRatio2dxWide = 0.6f, PALAspectRatio2dy = 1.0666667f;
float ClipGBVolumeScaleXNORM = 0.5f, ClipGBVolumeScaleXNWIDE = 0.71f;
// Holds the NORM or the NWIDE value above; MaybeChange copies one of them here on every call, so a
// value set by hand does not last.
float ClipGBVolumeScaleXDisp = 0.5f;

// Display at the second frame buffer, drawing into the first.
eRenderTarget *MainDisp0Context = &RenderTargets[TARGET_FRAMEBUFFER1];
eRenderTarget *MainDisp1Context = &RenderTargets[TARGET_FRAMEBUFFER1];
// eSwapScreenBuffers moves the two draw pointers together, and keeps them on the frame buffer that
// is not displayed.
eRenderTarget *MainDraw0Context = &RenderTargets[TARGET_FRAMEBUFFER0];
eRenderTarget *MainDraw1Context = &RenderTargets[TARGET_FRAMEBUFFER0];
int AttachTestingSets = 0;
int EnvironmentMappingEnable = 1;

int CurrentVramLayout() {
    // A playing movie wins over the front end, so layout 2 is chosen even when a movie runs inside
    // the menus.
    return MoviePlayer::IsMoviePlaying() ? 2 : TheGameFlowManager.IsInFrontend() ? 1 : 0;
}

int eGetWidescreenOption() {
    // Preset to 0, so the option reads as off if GetInt leaves the variable untouched.
    int widescreen = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_WIDESCREEN, widescreen, -1, -1, -1);
    return widescreen;
}

namespace {

constexpr int kGsPage = 8192;

// Converts a byte address into the 8192-byte pages that the frame and z buffer fields count in:
// byte 1146880 becomes page 140. An area that is not laid out has address 0 and so gives page 0.
int Page(int area, int layout) {
    return eVRAM.GetArea(area, layout) / kGsPage;
}

struct Aspect {
    float X, Y, X2D, Y2D;
};

// Must come before the other helpers for a target, because it resets fields they change, such as
// ZTest and the scissor origin. It leaves the frame size, scissor size, frame address and depth
// buffer alone, so each caller has to set those afterwards.
void Defaults(eRenderTarget &t, TARGET_ID id, const char *name, const Aspect &a) {
    t.ID = id;
    t.Name = name;
    t.AspectRatioX = a.X;
    t.AspectRatioY = a.Y;
    t.AspectRatio2DX = a.X2D;
    t.AspectRatio2DY = a.Y2D;
    t.Active = 1;
    t.RelativeToFrameBuffer = 0;
    t.CenterRelativeToFrame = 0;
    t.ClearBackground = 1;
    t.PixelOffsetType = 2;
    t.BackgroundColour = 0x80000000u;
    t.ScissorX = t.ScissorY = 0;
    t.FrameMode = PSMCT32;
    t.FrameWriteMask = 0;
    t.FBA = 0;
    t.dthe = 0;
    t.AlphaTest = ATST_GEQUAL;
    t.ZTest = ZTST_GEQUAL;
    t.PaletteAddress = 0;
    t.PaletteMode = 0;
}

void Size(eRenderTarget &t, int w, int h) {
    t.FrameWidth = w;
    t.FrameHeight = h;
}

void Scissor(eRenderTarget &t, int x, int y, int w, int h) {
    t.ScissorX = x;
    t.ScissorY = y;
    t.ScissorW = w;
    t.ScissorH = h;
}

void Whole(eRenderTarget &t, int w, int h) {
    Size(t, w, h);
    Scissor(t, 0, 0, w, h);
}

void Colour(eRenderTarget &t, int psm, int area, int layout) {
    t.FrameMode = psm;
    t.FrameAddress = Page(area, layout);
}

void Depth(eRenderTarget &t, int psm, int area, int layout, int mask) {
    t.ZBufferMode = psm;
    t.ZBufferAddress = Page(area, layout);
    t.ZBufferMask = mask;
}

// Masks z writes and lets every pixel pass the z test, so the depth address of 0 is neither
// written nor able to reject a pixel. It has to follow Defaults, which would put ZTest back to
// ZTST_GEQUAL.
void NoDepth(eRenderTarget &t) {
    t.ZBufferMode = 0;
    t.ZBufferAddress = 0;
    t.ZBufferMask = 1;
    t.ZTest = ZTST_ALWAYS;
}

void SetAspect(eRenderTarget &t, const Aspect &a) {
    t.AspectRatioX = a.X;
    t.AspectRatioY = a.Y;
    t.AspectRatio2DX = a.X2D;
    t.AspectRatio2DY = a.Y2D;
}

} // namespace

// Rewrites the description of all 23 targets, then gives them default matrices. The order matters:
// the frame buffers come first because the player targets copy their format and addresses from the
// current draw buffer. Changes made elsewhere to scissors, aspect ratios or Active flags are lost,
// so MaybeChange has to run again afterwards.
void SetScreenBuffers() {
    const int W = ScreenWidth, H = ScreenHeight;
    // Only the specular and environment map targets use this value; the others name a fixed
    // layout. Their addresses therefore go stale when the game moves between menus and race until
    // this function runs again.
    const int layout = CurrentVramLayout();
    eLinkRenderTargetTextureInfos();
    // These are the non-wide ratios; MaybeChange later puts the widescreen ones into the two frame
    // buffers.
    const Aspect a =
        GetVideoMode() == MODE_NTSC
            ? Aspect{NTSCAspectRatio3dx, NTSCAspectRatio3dy, NTSCAspectRatio2dx, NTSCAspectRatio2dy}
            : Aspect{PALAspectRatio3dx, PALAspectRatio3dy, PALAspectRatio2dx, PALAspectRatio2dy};
    eRenderTarget *t = RenderTargets;

    Defaults(t[TARGET_FRAMEBUFFER0], TARGET_FRAMEBUFFER0, "TARGET_FRAMEBUFFER0", a);
    Whole(t[TARGET_FRAMEBUFFER0], W, H);
    Colour(t[TARGET_FRAMEBUFFER0], PSMCT32, VRAM_FRAMEBUFFER0, 0);
    Depth(t[TARGET_FRAMEBUFFER0], PSMZ24, VRAM_ZBUFFER, 0, 0);
    Defaults(t[TARGET_FRAMEBUFFER1], TARGET_FRAMEBUFFER1, "TARGET_FRAMEBUFFER1", a);
    Whole(t[TARGET_FRAMEBUFFER1], W, H);
    Colour(t[TARGET_FRAMEBUFFER1], PSMCT32, VRAM_FRAMEBUFFER1, 0);
    Depth(t[TARGET_FRAMEBUFFER1], PSMZ24, VRAM_ZBUFFER, 0, 0);
    Defaults(t[TARGET_FRAMEBUFFER2], TARGET_FRAMEBUFFER2, "TARGET_FRAMEBUFFER2", a);
    Whole(t[TARGET_FRAMEBUFFER2], W, H);
    Colour(t[TARGET_FRAMEBUFFER2], PSMCT32, VRAM_FRAMEBUFFER2, 1);
    Depth(t[TARGET_FRAMEBUFFER2], PSMZ16S, VRAM_ZBUFFER, 1, 0);
    t[TARGET_FRAMEBUFFER2].PixelOffsetType = 1;
    Defaults(t[TARGET_ZBUFFER], TARGET_ZBUFFER, "TARGET_ZBUFFER", a);
    Whole(t[TARGET_ZBUFFER], W, H);
    // Colour and depth name the same pages, which lets the z buffer's contents be addressed as a
    // 32-bit colour image.
    Colour(t[TARGET_ZBUFFER], PSMCT32, VRAM_ZBUFFER, 0);
    Depth(t[TARGET_ZBUFFER], PSMZ24, VRAM_ZBUFFER, 0, 0);
    t[TARGET_ZBUFFER].ZTest = ZTST_ALWAYS;

    // No movies play in this program, so the other targets are always set.
    const eRenderTarget &draw = *MainDraw0Context;
    // Describes a target that draws straight into the current main buffer, sharing its pixels and
    // its depth. The caller still has to set the scissor size, which is not copied.
    auto relative = [&](TARGET_ID id, const char *name) {
        eRenderTarget &r = t[id];
        Defaults(r, id, name, a);
        Size(r, draw.FrameWidth, draw.FrameHeight);
        Colour(r, draw.FrameMode, VRAM_FRAMEBUFFER0, 0);
        // Replaces the page that Colour just set, since the buffer being drawn into may be either
        // frame buffer.
        r.FrameAddress = draw.FrameAddress;
        r.ZBufferMode = draw.ZBufferMode;
        r.ZBufferAddress = draw.ZBufferAddress;
        r.ZBufferMask = 0;
        r.RelativeToFrameBuffer = 1;
        return &r;
    };
    Scissor(*relative(TARGET_FLAYER, "TARGET_FLAYER"), 0, 0, W, H);
    Scissor(*relative(TARGET_PLAYER1, "TARGET_PLAYER1"), 0, 0, W, H);
    eRenderTarget *p2 = relative(TARGET_PLAYER2, "TARGET_PLAYER2");
    // A strip 128 lines high at the bottom, with a margin of 64 pixels on both sides. It starts
    // out inactive, and a two-player mode gives the view its real rectangle.
    Scissor(*p2, 64, H - 128, W - 128, 128);
    p2->Active = 0;

    eRenderTarget &rvm = t[TARGET_PLAYER1_RVM];
    Defaults(rvm, TARGET_PLAYER1_RVM, "TARGET_PLAYER1_RVM", a);
    Whole(rvm, 256, 64);
    Colour(rvm, PSMCT32, VRAM_RVM1_FRAME, 0);
    Depth(rvm, PSMZ24, VRAM_RVM1_ZBUF, 0, 0);
    rvm.Active = 0;
    SetAspect(rvm, {1.5f, 1.08f, 0.8f, 0.94f});

    // Colour-only targets. The two specular entries share one block of memory, and so do the two
    // quarter entries, so drawing into one of a pair can overwrite what the other holds.
    const struct {
        TARGET_ID Id;
        const char *Name;
        int W, H, Psm, Area, Layout;
    } flat[] = {
        {TARGET_PLAYER1_SPECULAR, "TARGET_PLAYER1_SPECULAR", W >> 3, H >> 3, PSMCT32, VRAM_SPECULAR, layout},
        {TARGET_PLAYER2_SPECULAR, "TARGET_PLAYER2_SPECULAR", W >> 3, H >> 3, PSMCT32, VRAM_SPECULAR, layout},
        {TARGET_QUARTER_24, "TARGET_QUARTER_24", 256, 256, PSMCT24, VRAM_256_256_32, 3},
        {TARGET_QUARTER_32, "TARGET_QUARTER_32", 256, 256, PSMCT32, VRAM_256_256_32, 3},
        {TARGET_SIXTEENTH_32, "TARGET_SIXTEENTH_32", 128, 128, PSMCT32, VRAM_128_128_32, 3},
        {TARGET_SIXTYFOURTH_32, "TARGET_SIXTYFOURTH_32", 64, 64, PSMCT32, VRAM_64_64_32, 3},
    };
    for (const auto &f : flat) {
        eRenderTarget &r = t[f.Id];
        Defaults(r, f.Id, f.Name, a);
        Whole(r, f.W, f.H);
        Colour(r, f.Psm, f.Area, f.Layout);
        NoDepth(r);
    }
    // Has to follow the loop, where Whole set the scissor to the full 256 by 256 frame.
    Scissor(t[TARGET_QUARTER_24], 0, 0, W >> 1, H >> 1);
    Scissor(t[TARGET_QUARTER_32], 0, 0, W >> 1, H >> 1);
    t[TARGET_QUARTER_32].AspectRatio2DX = t[TARGET_QUARTER_32].AspectRatio2DY = 1.0f;

    // Both players' smoke targets lie on the same pages and differ only in scissor: the second
    // starts out with the lower half. Dithering is on because the colour format has only 16 bits.
    for (TARGET_ID id : {TARGET_PLAYER1_SMOKE16_BUFFER, TARGET_PLAYER2_SMOKE16_BUFFER}) {
        eRenderTarget &r = t[id];
        Defaults(r, id,
                 id == TARGET_PLAYER1_SMOKE16_BUFFER ? "TARGET_PLAYER1_SMOKE16_BUFFER"
                                                     : "TARGET_PLAYER2_SMOKE16_BUFFER",
                 a);
        Size(r, W, H);
        if (id == TARGET_PLAYER1_SMOKE16_BUFFER)
            Scissor(r, 0, 0, W, H);
        else
            Scissor(r, 0, H >> 1, W, H >> 1);
        // The smoke buffer is in no layout: it lands on page 0.
        Colour(r, PSMCT16S, VRAM_SMOKE16_BUFFER, 3);
        Depth(r, PSMZ24, VRAM_ZBUFFER, 3, 0);
        r.dthe = 1;
    }

    // Relies on the six face targets having consecutive ids, 13 to 18.
    for (int id = TARGET_ENVRMAP_FIRST; id <= TARGET_ENVRMAP_LAST; ++id) {
        eRenderTarget &r = t[id];
        Defaults(r, static_cast<TARGET_ID>(id), GetEnvmapTargetName(id), a);
        Whole(r, 64, 64);
        Colour(r, PSMCT16, GetEnvmapVRAMFrame(id), layout);
        Depth(r, PSMZ16, GetEnvmapVRAMZBuf(id), layout, 0);
        r.PixelOffsetType = 0;
        SetAspect(r, {1.0f, 1.0f, 0.8f, 0.94f});
        r.AlphaTest = ATST_GREATER;
        // Makes the GS set the top alpha bit of each pixel written, which in a 16-bit format is
        // the whole alpha channel.
        r.FBA = 1;
    }

    eRenderTarget &full = t[TARGET_ENVMAP0_FULL];
    Defaults(full, TARGET_ENVMAP0_FULL, "TARGET_ENVMAP0_FULL", a);
    Whole(full, 256, 256);
    Colour(full, PSMCT16, VRAM_ENVMAP0_FULL, layout);
    NoDepth(full);
    full.ZTest = ZTST_ALWAYS;
    // The target's contents are meant to survive from one use to the next, so its background is
    // not marked for clearing.
    full.ClearBackground = 0;
    full.PixelOffsetType = 0;
    full.BackgroundColour = 0x80000080u; // red 128, alpha 128
    SetAspect(full, {1.0f, 1.0f, 0.8f, 0.94f});
    full.AlphaTest = ATST_ALWAYS;
    full.FBA = 1;

    bMatrix4 *identity = eMathIdentityMatrix ? eMathIdentityMatrix : eGetIdentityMatrix();
    // All targets point at the same default pack and the same identity matrix, so writing through
    // one of these pointers would change every target. Replace the pointer instead.
    for (eRenderTarget &r : RenderTargets) {
        r.FovBias = 1.0f;
        r.MatrixPack0 = r.MatrixPack1 = &DefaultMatrixPack;
        r.WorldScreen = r.WorldView = r.WorldClipGB = r.ClipGBScreen = identity;
        r.VUClipGBScreen0 = r.VUClipGBScreen1 = r.VUClipGBScreen2 = identity;
    }
}

namespace {

bool HasCameraMover(int view) {
    return View::GetView(view)->GetFirstCameraMover() != nullptr;
}

// False when player 1 has no camera mover, so callers need not test for one first.
bool Player1LooksFromInside() {
    CameraMover *m = View::GetView(EVIEW_PLAYER1)->GetFirstCameraMover();
    return m && !m->IsOutsidePOV();
}

// Gives a view's target its rectangle and switches both on or off. A view without a target is left
// wholly unchanged, its Active flag included.
void Place(int view_id, int x, int y, int w, int h, int on) {
    View *view = View::GetView(view_id);
    eRenderTarget *t = view->GetRenderTarget();
    if (!t)
        return;
    t->ScissorX = x;
    t->ScissorY = y;
    t->ScissorW = w;
    t->ScissorH = h;
    t->Active = on;
    view->Active = static_cast<int8_t>(on);
}

// Unlike Place, this keeps the old rectangle and updates the view's flag even when it has no
// target.
void Switch(int view_id, int on) {
    View *view = View::GetView(view_id);
    if (eRenderTarget *t = view->GetRenderTarget())
        t->Active = on;
    view->Active = static_cast<int8_t>(on);
}

} // namespace

// Chooses the mode from the cameras alone. Player 2's camera counts only together with player 1's;
// on its own it gives EVIEWMODE_NONE. The mirror mode needs a mirror camera and an inside view for
// player 1.
void ViewMode::Update() {
    if (HasCameraMover(EVIEW_PLAYER1) && HasCameraMover(EVIEW_PLAYER2))
        CurrentViewMode = EVIEWMODE_TWOH;
    else if (HasCameraMover(EVIEW_PLAYER1))
        CurrentViewMode =
            HasCameraMover(EVIEW_PLAYER1_RVM) && Player1LooksFromInside() ? EVIEWMODE_ONE_RVM : EVIEWMODE_ONE;
    else
        CurrentViewMode = EVIEWMODE_NONE;
}

// Applies the wanted mode: aspect ratios first, then view rectangles, then the offsets computed
// from those rectangles. The rectangles and offsets are redone on every call, not just when the
// mode changes.
void ViewMode::MaybeChange() {
    const bool ntsc = GetVideoMode() == MODE_NTSC;
    const bool wide = eGetWidescreenOption() != 0;
    float x3d, x2d;
    if (wide) {
        x3d = ntsc ? NTSCAspectRatio3dxWide : PALAspectRatio3dxWide;
        x2d = ntsc ? NTSCAspectRatio2dxWide : PALAspectRatio2dxWide;
        ClipGBVolumeScaleXDisp = ClipGBVolumeScaleXNWIDE;
    } else {
        x3d = ntsc ? NTSCAspectRatio3dx : PALAspectRatio3dx;
        x2d = ntsc ? NTSCAspectRatio2dx : PALAspectRatio2dx;
        ClipGBVolumeScaleXDisp = ClipGBVolumeScaleXNORM;
    }
    for (TARGET_ID id : {TARGET_FRAMEBUFFER0, TARGET_FRAMEBUFFER1}) {
        RenderTargets[id].AspectRatioX = x3d;
        RenderTargets[id].AspectRatio2DX = x2d;
        RenderTargets[id].AspectRatioY = ntsc ? NTSCAspectRatio3dy : PALAspectRatio3dy;
    }

    const int wanted = TweakerViewMode ? TweakerViewMode : CurrentViewMode;
    if (wanted != RenderingViewMode) {
        // The mode is switched only after drawing has finished; calls that keep the mode skip this
        // wait.
        eWaitUntilRenderingDone();
        RenderingViewMode = wanted;
    }

    // The mirror follows the camera with one frame of delay.
    if (CurrentViewMode == EVIEWMODE_ONE) {
        // Runs after RenderingViewMode is settled, so a correction made here can first take effect
        // on the next call.
        if (HasCameraMover(EVIEW_PLAYER1) && HasCameraMover(EVIEW_PLAYER1_RVM) && Player1LooksFromInside())
            CurrentViewMode = EVIEWMODE_ONE_RVM;
    } else if (CurrentViewMode == EVIEWMODE_ONE_RVM) {
        if (!HasCameraMover(EVIEW_PLAYER1_RVM) || !Player1LooksFromInside())
            CurrentViewMode = EVIEWMODE_ONE;
    }

    // Sizes come from the draw buffer's scissor, not its frame size, so a smaller scissor there
    // shrinks every view.
    const int W = MainDraw0Context->ScissorW, H = MainDraw0Context->ScissorH;
    switch (RenderingViewMode) {
    case EVIEWMODE_NONE:
    case EVIEWMODE_ONE:
    case EVIEWMODE_ONE_RVM:
        Place(EVIEW_PLAYER1, 0, 0, W, H, 1);
        Place(EVIEW_PLAYER2, 0, 0, 0, 0, 0);
        if (RenderingViewMode == EVIEWMODE_ONE_RVM)
            Place(EVIEW_PLAYER1_RVM, 0, 0, 256, 64, 1);
        else
            Place(EVIEW_PLAYER1_RVM, 0, 0, 0, 0, 0);
        // A picture-in-picture shot takes the mirror's target while it plays.
        if (View::GetView(EVIEW_PLAYER1_PIP)->Active) {
            // Clears only the view's flag. Using Place or Switch after the next line would also
            // turn off the target that the shot now draws into.
            View::GetView(EVIEW_PLAYER1_RVM)->Active = 0;
            Place(EVIEW_PLAYER1_PIP, 0, 0, 256, 64, 1);
        }
        Place(EVIEW_PLAYER1_SPECULAR, 0, 0, W >> 3, H >> 3, 1);
        Place(EVIEW_PLAYER2_SPECULAR, 0, 0, W >> 3, H >> 3, 0);
        Place(EVIEW_PLAYER1_SMOKE, 0, 0, W, H, 1);
        Place(EVIEW_PLAYER2_SMOKE, 0, H, W, H, 0);
        break;
    case EVIEWMODE_TWOH:
        Place(EVIEW_PLAYER1, 0, 0, W, H >> 1, 1);
        Place(EVIEW_PLAYER2, 0, H >> 1, W, H >> 1, 1);
        Switch(EVIEW_PLAYER1_RVM, 0);
        Place(EVIEW_PLAYER1_SPECULAR, 0, 0, W >> 3, H >> 4, 1);
        Place(EVIEW_PLAYER2_SPECULAR, 0, H >> 4, W >> 3, H >> 4, 1);
        Place(EVIEW_PLAYER1_SMOKE, 0, 0, W, H >> 1, 1);
        Place(EVIEW_PLAYER2_SMOKE, 0, H >> 1, W, H >> 1, 1);
        break;
    // Update does not select this mode, but TweakerViewMode can. The specular and smoke views keep
    // the rectangles of the previous mode.
    case EVIEWMODE_TWOV:
        Place(EVIEW_PLAYER1, 0, 0, W >> 1, H, 1);
        Place(EVIEW_PLAYER2, W >> 1, 0, W >> 1, H, 1);
        Switch(EVIEW_PLAYER1_RVM, 0);
        break;
    default:
        break;
    }

    const float f = wide ? 0.75f : 1.0f;
    // Covers targets 0 to 19; the z buffer and the two frame buffers keep their scale and offset.
    // It must stay after the switch, which sets the scissors read here.
    for (int id = FIRST_RENDER_TARGET; id <= LAST_RENDER_TARGET; ++id) {
        eRenderTarget &r = RenderTargets[id];
        r.ScaleX = r.ScaleY = 16.0f;
        // Centres the rectangle on 2048, the middle of the GS coordinate space, in sixteenths of a
        // pixel. A width of 256 gives (2048 - 128) * 16 = 30720; on a wide screen the aspect
        // version uses 96 instead of 128 and gives 31232.
        r.OffsetX = static_cast<float>((2048 - (r.ScissorW >> 1)) * 16);
        r.OffsetY = r.OffsetAspectY = static_cast<float>((2048 - (r.ScissorH >> 1)) * 16);
        r.OffsetAspectX = (2048.0f - static_cast<float>(r.ScissorW >> 1) * f) * 16.0f;
        r.ScaleAspectX = r.AspectRatio2DX * 16.0f;
        r.ScaleAspectY = r.AspectRatio2DY * 16.0f;
    }
}

// Shows the buffer just drawn and draws into the other. In the other display modes nothing moves.
// From the initial state the first call shows frame buffer 0 and draws into frame buffer 1.
void eSwapScreenBuffers() {
    if (DisplayBufferMode != EDISP_FULLHEIGHT && DisplayBufferMode != EDISP_HALFHEIGHT_NEW)
        return;
    eRenderTarget *fb0 = &RenderTargets[TARGET_FRAMEBUFFER0], *fb1 = &RenderTargets[TARGET_FRAMEBUFFER1];
    const bool showing0 = MainDisp0Context == fb0;
    MainDisp0Context = MainDisp1Context = showing0 ? fb1 : fb0;
    MainDraw0Context = MainDraw1Context = showing0 ? fb0 : fb1;
}

void ePutDisplayEnvironment() {
    using namespace Host::Gs;
    const BufferParams &p = *CurrentBufferParameters;
    const eRenderTarget &d1 = *MainDisp0Context, &d2 = *MainDisp1Context;
    int ox = 0, oy = 0;
    eGetScreenDisplayOffsets(ox, oy);
    // The height comes from ScreenHeight, not from BufferParams: 448 gives 443. With EDISP_NONE it
    // is 0.
    const uint64_t dh = DisplayBufferMode == EDISP_NONE ? 0 : uint64_t(ScreenHeight - 5) & 0x7FF;
    auto dispfb = [](const eRenderTarget &d, int dbx, int dby) {
        // FrameAddress is already in pages, as the register expects, and the width is counted in
        // units of 64 pixels: 640 becomes 10. Each value is masked so that it cannot spill into
        // the next field.
        return (uint64_t(uint32_t(d.FrameAddress)) & 0x1FF) | (uint64_t(d.FrameWidth / 64) & 0x3F) << 9 |
               (uint64_t(d.FrameMode) & 0x1F) << 15 | (uint64_t(dbx) & 0x7FF) << 32 |
               (uint64_t(dby) & 0x7FF) << 43;
    };
    auto display = [&](int sdx, int sdy, int magh, int magv, int dw) {
        return (uint64_t(sdx + ox) & 0xFFF) | (uint64_t(sdy + oy) & 0x7FF) << 12 |
               (uint64_t(magh) & 0xF) << 23 | (uint64_t(magv) & 3) << 27 | (uint64_t(dw) & 0xFFF) << 32 |
               dh << 44;
    };
    // The 32 sets the bit that makes the GS mix the two circuits by the fixed blend value instead
    // of by the pixels' own alpha.
    Host::Hw::Write64(GS_PMODE, uint64_t(p.enable1 & 1) | uint64_t(p.enable2 & 1) << 1 | 32 |
                                    (uint64_t(p.blend) & 0xFF) << 8);
    // Bit 0 selects interlacing. Bit 1 is clear for full height, which reads alternate lines in
    // each field, and set for the other modes, which read every line.
    Host::Hw::Write64(GS_SMODE2, 1 | uint64_t(DisplayBufferMode != EDISP_FULLHEIGHT ? 1 : 0) << 1);
    Host::Hw::Write64(GS_DISPFB1, dispfb(d1, p.dbx1, p.dby1));
    Host::Hw::Write64(GS_DISPLAY1, display(p.sdx1, p.sdy1, p.magh1, p.magv1, p.dw1));
    Host::Hw::Write64(GS_DISPFB2, dispfb(d2, p.dbx2, p.dby2));
    Host::Hw::Write64(GS_DISPLAY2, display(p.sdx2, p.sdy2, p.magh2, p.magv2, p.dw2));
    Host::Hw::Write64(GS_BGCOLOR, 0);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

int HoldViewVRAM = 0, ViewVRAM = 0;
// These go into the registers without masks, so they must fit their fields. vrFBP counts pages,
// and vrWidth should be a multiple of 64, as the remainder is dropped.
int vrFBP = 0, vrPixelMode = 2, vrWidth = 512, vrHeight = 448, vrMagH = 4, vrMagV = 0, vrX = 0, vrY = 0;

// Points both display circuits at a chosen part of GS memory, overriding what
// ePutDisplayEnvironment wrote until that runs again.
void SetVRAMView() {
    using namespace Host::Gs;
    const BufferParams &b = *CurrentBufferParameters;
    auto dispfb = [](int y) {
        return uint64_t(uint32_t(vrFBP)) | uint64_t(uint32_t(vrWidth / 64)) << 9 |
               uint64_t(uint32_t(vrPixelMode)) << 15 | uint64_t(uint32_t(vrX)) << 32 |
               uint64_t(uint32_t(y)) << 43;
    };
    auto display = [](int sdx, int sdy, int dw, int less) {
        return uint64_t(uint32_t(sdx)) | uint64_t(uint32_t(sdy)) << 12 | uint64_t(uint32_t(vrMagH)) << 23 |
               uint64_t(uint32_t(vrMagV)) << 27 | uint64_t(uint32_t(dw)) << 32 |
               uint64_t(uint32_t((vrHeight & ~1) - less)) << 44;
    };
    // Both circuits, fixed alpha; field mode.
    Host::Hw::Write64(GS_PMODE, 0x23 | uint64_t(uint32_t(b.blend)) << 8);
    Host::Hw::Write64(GS_SMODE2, 1);
    Host::Hw::Write64(GS_DISPFB1, dispfb(vrY));
    Host::Hw::Write64(GS_DISPLAY1, display(b.sdx1, b.sdy1, b.dw1, 1));
    Host::Hw::Write64(GS_DISPFB2, dispfb(vrY + 1));
    Host::Hw::Write64(GS_DISPLAY2, display(b.sdx2, b.sdy2, b.dw2, 2));
    Host::Hw::Write64(GS_BGCOLOR, 0);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void VRAMView() {
    // SetVRAMView reads through this pointer, so without parameters there is nothing to show.
    if (!CurrentBufferParameters)
        return;
    // Held, the game stands still on the view until the switch is cleared
    // (or the window closed).
    while (HoldViewVRAM && !Host::Display::QuitRequested()) {
        SetVRAMView();
        const unsigned int seen = eVBlankCounter;
        // Waits for the next vertical blank, so the registers are rewritten once per blank. Both
        // loops also test the switch and the window, so either can end the wait.
        while (eVBlankCounter == seen && HoldViewVRAM && !Host::Display::QuitRequested())
            Host::Display::WaitForField();
    }
    if (ViewVRAM)
        SetVRAMView();
}

namespace {

void PutTag(uint64_t *q, unsigned int qwc, eDmaTransferType id, const void *addr, uint32_t vif0,
            uint32_t vif1) {
    // A null address becomes 0, for tags that carry their data behind them or have no data.
    reinterpret_cast<sDmaSrcTag *>(q)->Set(qwc, id, addr ? Host::Dma::ToBus(addr) : 0, vif0, vif1);
}

// In this GIF format each register write takes a quadword, with the value in the low half and the
// register number in the high half. Swapping the two lines would send the value as an address.
void Reg(uint64_t *&p, uint64_t address, uint64_t value) {
    *p++ = value;
    *p++ = address;
}

// Exactly nloop calls of Reg must follow, since the GIF takes that many quadwords as register
// writes. The count has 15 bits, so a larger one would run into the end-of-packet flag.
void GifTag(uint64_t *&p, unsigned int nloop) {
    *p++ = nloop | 1ull << 15 | 1ull << 60; // EOP, packed, one register
    *p++ = 0xE;                             // A+D
}

// Both the view and its target must be active, as either can be switched off alone.
bool Drawable(int view_id) {
    const View *v = View::GetView(view_id);
    const eRenderTarget *t = v ? v->GetRenderTarget() : nullptr;
    return v && v->Active && t && t->Active;
}

// The target's draw context with z writes, then its clear packet; false
// when the target has no packets this frame.
bool AddTargetClear(uint64_t *&p, const eRenderTarget *t) {
    // Leaves p where it was on failure, so the caller can carry on with the next target.
    if (!t || !t->ClearZBufferData || !t->DrawContextData[DRAW_CONTEXT_SOLID_Z])
        return false;
    // The context goes first because it sets the buffers that the clear draws into. The packets
    // are referenced, not copied, so they must stay unchanged until the DMA has read them. One
    // clear of 8 quadwords and five contexts of 14 make up the 78 of kRenderTargetPacketQuadwords.
    PutTag(p, 14, eDMA_REF, t->DrawContextData[DRAW_CONTEXT_SOLID_Z], VifCode(NOP), VifCode(DIRECT, 0, 14));
    p += 2;
    PutTag(p, 8, eDMA_REF, t->ClearZBufferData, VifCode(NOP), VifCode(DIRECT, 0, 8));
    p += 2;
    return true;
}

} // namespace

void AttachTestSet(eDmaChain *dma_chain) {
    if (!AttachTestingSets || !dma_chain)
        return;
    // 4048 bytes are 253 quadwords: the DMA tag, the GIF tag and 251 register writes.
    auto *start = static_cast<uint64_t *>(FrameMalloc(4048));
    if (!start)
        return;
    uint64_t *p = start;
    PutTag(p, 252, eDMA_CNT, nullptr, VifCode(NOP), VifCode(DIRECT, 0, 252));
    p += 2;
    GifTag(p, 251);
    for (uint64_t r = 0; r < 256; ++r)
        if (r != 83 && r != 84 && r != 96 && r != 97 && r != 224)
            Reg(p, r, 0);
    dma_chain->Add(start);
}

// Resets the GS state shared by all drawing, then clears the targets in use this frame. Without
// frame memory nothing is appended, and the GS keeps its earlier state.
void AttachDrawEnvironment(eDmaChain *dma_chain) {
    if (!dma_chain)
        return;
    // Room for 42 quadwords: 14 for the register block with its tags, two for each cleared target
    // and one for the closing tag, so at most 13 targets fit.
    auto *start = static_cast<uint64_t *>(FrameMalloc(672));
    if (!start)
        return;
    uint64_t *p = start;
    PutTag(p, 13, eDMA_CNT, nullptr, VifCode(NOP), VifCode(DIRECT, 0, 13));
    p += 2;
    GifTag(p, 12);
    // Clamps texture coordinates in both directions: 1 for the horizontal mode plus 1 << 2 for the
    // vertical.
    Reg(p, 0x08, 5);                     // CLAMP_1
    Reg(p, 0x09, 5);                     // CLAMP_2
    Reg(p, 0x46, 1);                     // COLCLAMP
    Reg(p, 0x45, 0);                     // DTHE
    Reg(p, 0x4A, 0);                     // FBA_1
    Reg(p, 0x4B, 0);                     // FBA_2
    Reg(p, 0x3D, 0x9DDFEB);              // FOGCOL
    Reg(p, 0x0A, 0xFF00000000000000ull); // FOG
    Reg(p, 0x49, 0);                     // PABE
    Reg(p, 0x1A, 1);                     // PRMODECONT
    Reg(p, 0x22, 0);                     // SCANMSK
    // For 16-bit textures, a clear alpha bit reads as 0 and a set one as 128; black pixels with a
    // clear bit are fully transparent.
    Reg(p, 0x3B, 0x8000008000ull);       // TEXA
    if (EnvironmentMappingEnable && TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_RACING)
        for (int face = 0; face < ENVMAP_NUM_FACES; ++face)
            if (IsFaceEnabled(face) && Drawable(GetEnvmapViewID(face)))
                AddTargetClear(p, View::GetView(GetEnvmapViewID(face))->GetRenderTarget());
    if (Drawable(EVIEW_PLAYER1_RVM))
        AddTargetClear(p, View::GetView(EVIEW_PLAYER1_RVM)->GetRenderTarget());
    // The main buffer comes last, so its draw context is the one still in force when the next
    // drawing starts.
    AddTargetClear(p, MainDraw0Context);
    if (MainDraw1Context != MainDraw0Context)
        AddTargetClear(p, MainDraw1Context);
    // The closing tag has no address of its own yet; Add receives its position as the second
    // argument.
    PutTag(p, 0, eDMA_NEXT, nullptr, 0, 0);
    dma_chain->Add(start, p);
}

// Clears one view's target between other drawing. It appends nothing when the view has no target
// or the target has no packets yet.
void AttachZbufClear(eDmaChain *dma_chain, eView *view) {
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (!dma_chain || !t || !t->ClearZBufferData || !t->DrawContextData[DRAW_CONTEXT_SOLID_Z])
        return;
    auto *start = static_cast<uint64_t *>(FrameMalloc(64));
    if (!start)
        return;
    uint64_t *p = start;
    // FLUSHE holds the transfer until the VU1 program has ended, so the context is not changed
    // while that program is still running.
    PutTag(p, 14, eDMA_REF, t->DrawContextData[DRAW_CONTEXT_SOLID_Z], VifCode(FLUSHE),
           VifCode(DIRECT, 0, 14));
    p += 2;
    PutTag(p, 8, eDMA_REF, t->ClearZBufferData, VifCode(NOP), VifCode(DIRECT, 0, 8));
    p += 2;
    PutTag(p, 0, eDMA_NEXT, nullptr, 0, 0);
    dma_chain->Add(start, p);
}
