/*
 * Shows pictures in a single SDL2 window, scaled to a centred 4:3 rectangle with black borders.
 * OpenWindow sets up the video subsystem, window and renderer, and undoes its steps if a later one
 * fails. PresentPicture makes the texture when first needed and does nothing until a window is
 * open. CloseWindow takes everything down in reverse order. They share one WindowState, which
 * nothing here locks.
 */
#include "Host/display/Window.hpp"

#include "Host/sdl/SdlLibrary.hpp"

#include <cstdint>
#include <cstdio>

namespace {

// Once OpenWindow has returned, a non-null window means that sdl and renderer are set too;
// CloseWindow relies on this.
struct WindowState {
    const Host::Sdl::Library *sdl = nullptr;
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    unsigned int presented = 0;
    bool quit = false;
};

// Allocated once and never deleted, so the state stays usable while other static objects are
// destroyed at exit.
WindowState &State() {
    static WindowState *s = new WindowState();
    return *s;
}

} // namespace

namespace Host::Display {

bool OpenWindow(const char *title, int width, int height) {
    WindowState &s = State();
    if (s.window)
        return true;
    const Sdl::Library *sdl = Sdl::Load();
    if (!sdl) {
        std::fprintf(stderr, "Display: SDL2 cannot be loaded: %s\n", Sdl::LoadProblem());
        return false;
    }
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Display: SDL video cannot start: %s\n", sdl->GetError());
        return false;
    }
    // Scaled pictures are filtered: PAL's 512 by 508 fills a 4:3 window evenly.
    sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    s.window = sdl->CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                 SDL_WINDOW_RESIZABLE);
    if (!s.window) {
        std::fprintf(stderr, "Display: no window: %s\n", sdl->GetError());
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.renderer = sdl->CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        std::fprintf(stderr, "Display: no renderer for the window: %s\n", sdl->GetError());
        sdl->DestroyWindow(s.window);
        // Clearing the pointer lets a later OpenWindow try again instead of reporting success.
        s.window = nullptr;
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.sdl = sdl;
    // The count and the quit flag restart here, not in CloseWindow, so both can still be read
    // after closing.
    s.presented = 0;
    s.quit = false;
    return true;
}

void CloseWindow() {
    WindowState &s = State();
    if (!s.window)
        return;
    // The texture goes before its renderer, because SDL frees a renderer's textures along with it.
    if (s.texture)
        s.sdl->DestroyTexture(s.texture);
    s.texture = nullptr;
    s.sdl->DestroyRenderer(s.renderer);
    s.sdl->DestroyWindow(s.window);
    s.renderer = nullptr;
    s.window = nullptr;
    s.sdl->QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsWindowOpen() {
    return State().window != nullptr;
}

void PresentPicture(const Picture &picture) {
    WindowState &s = State();
    if (!s.renderer)
        return;
    const Sdl::Library &sdl = *s.sdl;
    sdl.PumpEvents();
    // Only the quit request is taken here; input events stay for the devices.
    SDL_Event e;
    while (sdl.PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0)
        s.quit = true;
    int w = static_cast<int>(picture.Width), h = static_cast<int>(picture.Height);
    if (w > 0 && h > 0) {
        if (!s.texture || s.textureWidth != w || s.textureHeight != h) {
            if (s.texture)
                sdl.DestroyTexture(s.texture);
            // RGBA bytes in memory order.
            s.texture =
                sdl.CreateTexture(s.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
            // The size is recorded even if creation failed; the null texture alone forces another
            // attempt at the next picture.
            s.textureWidth = w;
            s.textureHeight = h;
        }
        if (s.texture) {
            // The last argument is the row pitch in bytes: 512 pixels make 2048. Pixels must hold
            // Width times Height entries.
            sdl.UpdateTexture(s.texture, nullptr, picture.Pixels.data(), w * 4);
            int ww = 0, wh = 0;
            if (sdl.GetRendererOutputSize(s.renderer, &ww, &wh) != 0)
                ww = wh = 0;
            const WindowArea a = PictureArea(ww, wh);
            const SDL_Rect to{a.X, a.Y, a.W, a.H};
            sdl.SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
            sdl.RenderClear(s.renderer);
            sdl.RenderCopy(s.renderer, s.texture, nullptr, &to);
        }
    }
    sdl.RenderPresent(s.renderer);
    s.presented += 1;
}

// Cross-multiplying in 64 bits compares the shapes without rounding or overflow, and adding half
// the divisor rounds to nearest. A 1920 by 1080 window gives 5760 > 4320, so the area is 1440 by
// 1080 at X 240. A 600 by 800 window gives 600 by 450 at Y 175.
WindowArea PictureArea(int width, int height) {
    WindowArea a;
    if (width <= 0 || height <= 0)
        return a;
    // Wider than 4:3: borders left and right; taller: above and below.
    if (int64_t(width) * kDisplayAspectY > int64_t(height) * kDisplayAspectX) {
        a.H = height;
        a.W = static_cast<int>((int64_t(height) * kDisplayAspectX + kDisplayAspectY / 2) / kDisplayAspectY);
    } else {
        a.W = width;
        a.H = static_cast<int>((int64_t(width) * kDisplayAspectY + kDisplayAspectX / 2) / kDisplayAspectX);
    }
    a.X = (width - a.W) / 2;
    a.Y = (height - a.H) / 2;
    return a;
}

unsigned int GetPresentedFrames() {
    return State().presented;
}

bool QuitRequested() {
    return State().quit;
}

} // namespace Host::Display
