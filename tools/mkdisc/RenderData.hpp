#pragma once
// The sample disc's render data from text: texture packs described by a
// list of PNG files and solid lists described by text meshes (files under
// data/render; see the comments in them for the formats).

#include "tools/lib/ChunkWriter.hpp"

#include <filesystem>
#include <string>
#include <vector>

// Appends the pack or the list to the bundle; false with the reason.
bool AddTexturePack(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
bool AddSolidList(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
// Appends the sun chunk described by a text file (see data/render/*.sun).
bool AddSun(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
// The weather regions of a track (tools/lib/WeatherWriter's text form).
bool AddWeather(ChunkWriter &w, const std::filesystem::path &description, std::string &error);
// A streaming pack from a texture or solid description (".textures" or
// ".solids") whose images and meshes lie under root; its entries are
// packed as their "stream" options say.
bool MakeStreamingPack(const std::filesystem::path &description, const std::filesystem::path &root,
                       std::vector<uint8_t> &out, std::string &error);
