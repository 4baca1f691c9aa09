#pragma once
// The sample disc's render data from text: texture packs described by a
// list of PNG files and solid lists described by text meshes (files under
// data/render; see the comments in them for the formats).

#include "tools/lib/ChunkWriter.hpp"

#include <filesystem>
#include <string>

// Appends the pack or the list to the bundle; false with the reason.
bool AddTexturePack(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
bool AddSolidList(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
