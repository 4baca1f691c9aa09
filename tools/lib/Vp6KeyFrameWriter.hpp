#pragma once
// Writes VP6 movies of key frames only, at one fixed quantiser, after the
// public description of the VP6 bitstream: each frame is coded with the
// key frame's default probabilities (the first partition asks for no model
// updates) and its coefficients in a partition of their own, a block's
// coefficients in zigzag order up to its last one, unbroken. The writer gives the
// picture a decoder makes of each frame, in coded order (VP6 codes the
// picture's bottom row first).

#include "tools/lib/MovieWriter.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vp6KeyFrameWriter {

constexpr int kQuantiser = 40;

// Studio-range planes: Y of width x height, U and V of half that each way.
struct Planes {
    int width = 0, height = 0;
    std::vector<uint8_t> y, u, v;
};

// One key frame of a picture given top row first. Sizes are multiples of
// 16. `reconstruction` gets the decoded picture in coded order.
std::vector<uint8_t> KeyFrame(const Planes &picture, Planes *reconstruction);

// The "MVhd" chunk of a movie.
std::vector<uint8_t> Header(int width, int height, int frames, uint32_t rateNum, uint16_t rateDen);

// A movie of the options' pictures: "MVhd", then one frame chunk per picture
// ("MV0K" every `keyEvery` pictures, "MV0F" between, all coded as key
// frames), with the options' tone interleaved as in MovieWriter::Write.
bool Write(const MovieWriter::Options &options, int keyEvery, std::vector<uint8_t> &movie,
           std::vector<Planes> *reconstructions, std::string &error);

} // namespace Vp6KeyFrameWriter
