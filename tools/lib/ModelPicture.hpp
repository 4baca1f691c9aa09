#pragma once
// Pictures of models and textures drawn through the game's drawing path:
// the model's strips recorded into their textures' lists, the solid and
// sorted passes with their texture downloads, the VIF1 chain, the strip
// programs standing in for VU1, the GS; read back out of GS memory. The
// picture has its own frame and depth buffer where the game keeps its first
// frame buffer and its depth buffer; nothing is shown.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class eModel;
class View;
struct TextureInfo;

namespace ModelPicture {

struct Camera {
    bVector3 Eye{0.0f, 0.0f, -10.0f};
    bVector3 Target{0.0f, 0.0f, 0.0f};
    bVector3 Up{0.0f, 1.0f, 0.0f};
    uint16_t FieldOfView = 0x4000; // horizontal, 16-bit angle
    float NearZ = 0.5f, FarZ = 1000.0f;
};

struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rgba; // R in the low byte; alpha as the GS keeps it (128 full)
    uint32_t At(int x, int y) const { return Rgba[static_cast<size_t>(y) * Width + x]; }
};

// Loads a bundle file into the arena as the resource loader would;
// chunks without a loader here are named in `skipped`. False with the
// reason when the file cannot be read or is damaged.
bool LoadBundle(const std::string &path, std::string *skipped, std::string *error);
// The same for the sample disc's global bundle, "bundles/GLOBAL/GLOBALA.BUN"
// under TW_BUILD_DIR (the working directory without it), loaded once for the
// process: later calls answer as the first did.
bool LoadGlobalBundle(std::string *skipped, std::string *error);
// Loads a streaming pack of the mounted disc whole (its header, then every
// entry) through the game's streaming loaders: a solid pack or, with
// textures, a texture pack. False with the reason when it does not load.
bool LoadStreamingPack(const std::string &name, bool textures, std::string *error);

// Starts what the drawing path needs of the renderer and the hardware
// (once; later calls only reset the GS and the strip programs).
void Start();

// A picture of `model` at `local_world` (identity when null) from the
// camera, `width` x `height` pixels (multiples of 64 and 32, at most
// 512 x 448), drawn from a reset GS. False with the reason when it cannot
// be drawn.
bool DrawModel(eModel *model, const bMatrix4 *local_world, const Camera &camera, int width, int height,
               Picture *picture, std::string *error);
// Copies of `model` at `count` places (1 to 4096) in one picture of at
// most 512 x 512 pixels; with no `picture`, drawn and not read back. GS
// memory is not cleared first (the registers are reset): the picture
// clears its buffers and downloads its textures, as a game frame does.
bool DrawModels(eModel *model, const bMatrix4 *places, int count, const Camera &camera, int width, int height,
                Picture *picture, std::string *error);
// A picture of what `draw` draws in a game view of the camera (the car
// renderer, for one), from a reset GS; `draw` answers false with the reason
// when it cannot draw.
bool DrawScene(const std::function<bool(::View *, std::string *)> &draw, const Camera &camera, int width,
               int height, Picture *picture, std::string *error);
// A picture of a texture filling the frame, as a front-end quad; with a
// mask, through the mask (drawn first into the frame's alpha).
bool DrawTexture(TextureInfo *texture, int width, int height, Picture *picture, std::string *error);
bool DrawMaskedTexture(TextureInfo *texture, TextureInfo *mask, int width, int height, Picture *picture,
                       std::string *error);

// A picture of the front end's 640 x 480 screen scaled to width x height
// (multiples of 64 and 32, at most 512 x 448): `draw` queues front-end
// quads (the front-end view, its layers flushed into the picture's chain
// as they close), which are then drawn from a reset GS.
bool DrawFrontEnd(const std::function<void()> &draw, int width, int height, Picture *picture,
                  std::string *error);

// Compares the colours of a picture with a PNG file (empty when equal, else
// the first difference); with `update` writes the file instead.
std::string CompareWithPng(const std::string &path, const Picture &picture, bool update);

// The view-to-screen matrix and the world-to-view matrix of the last
// picture: a world point p lands at pixel (s.x / s.w - (2048 - width / 2),
// s.y / s.w - (2048 - height / 2)) with s = p x world_view x view_screen.
const bMatrix4 &LastWorldView();
const bMatrix4 &LastViewScreen();
// The pixel and screen depth of a world point in the last picture.
bVector3 PixelOf(const bVector3 &world);

} // namespace ModelPicture
