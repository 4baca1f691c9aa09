#pragma once
// Interface packages drawn through the game's front-end renderer and the
// host GS (the engine's host is the game's cFEngGameInterface). Used by
// fngview and the tests of the renderer.

#include "FEng/FEGameInterface.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <string>
#include <vector>

class FEngine;
class FEPackage;

namespace FrontEndPicture {

// Threads and timer, the renderer's textures and drawing path, the engine
// pool, the package manager and the front-end renderer (once).
void Start();

// A picture of what the engine draws now.
bool Draw(FEngine &engine, int width, int height, ModelPicture::Picture *picture, std::string *error);

} // namespace FrontEndPicture
