#pragma once
// Writes movie files: generated pictures (colour bars, a moving square, the
// frame number in blocks) encoded as MPEG-1 or MPEG-2 video by libavcodec,
// the elementary stream cut at its pictures into one "MPCh" chunk (the
// sequence header first) and "MPCd" chunks, interleaved with the "SCHl",
// "SCDl" and "SCEl" chunks of a generated tone.

#include <cstdint>
#include <string>
#include <vector>

namespace MovieWriter {

constexpr int kMostPayload = 204784;

struct Options {
    bool mpeg2 = true;
    bool vp6 = false; // key frames of the VP6 key-frame writer instead
    int keyEvery = 10;
    int width = 320;
    int height = 240;
    int frames = 60;
    int rateNum = 30;
    int rateDen = 1;
    bool interlaced = false; // MPEG-2 only: field pictures' sequence
    int quantiser = 2;       // fixed: 2 (finest) to 31
    int gop = 12;
    bool tone = true;
    double toneHz = 440.0;
    int toneAmplitude = 9000;
    int sampleRate = 22050;
    // Pictures of a caller's own (RGB, width x height x 3); null: the
    // generated ones.
    std::vector<uint8_t> (*picture)(int width, int height, int frame, int frames) = nullptr;
};

// Picture `frame` of `frames` as RGB bytes, width x height x 3.
std::vector<uint8_t> Picture(int width, int height, int frame, int frames);
// The same picture as studio-range YCbCr 4:2:0 planes (Y, Cb, Cr), as the
// encoder is given it.
void PictureYuv(const std::vector<uint8_t> &rgb, int width, int height, std::vector<uint8_t> &y,
                std::vector<uint8_t> &cb, std::vector<uint8_t> &cr);

// The encoded elementary stream, one packet per picture. False with the problem.
bool Encode(const Options &options, std::vector<std::vector<uint8_t>> &packets, std::string &error);
// Any chunk, padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> Chunk(const char type[4], const uint8_t *payload, size_t size);
// The video chunks of a stream (each packet's pieces of at most kMostPayload).
std::vector<std::vector<uint8_t>> VideoChunks(const std::vector<std::vector<uint8_t>> &packets);
// A whole movie file.
bool Write(const Options &options, std::vector<uint8_t> &movie, std::string &error);
// The sound of a movie of these options: the tone's samples.
std::vector<int16_t> Tone(const Options &options);

// A description, one setting a line ('#' starts a comment):
//   codec mpeg1|mpeg2|vp6, size W H, frames N, rate NUM [DEN], interlaced 0|1,
//   quantiser Q, gop N (vp6: "MV0K" chunks this far apart), tone HZ|off
bool ParseDescription(const std::vector<std::string> &lines, Options &options, std::string &error);

} // namespace MovieWriter
