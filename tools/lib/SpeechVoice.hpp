#pragma once
// The announcer's lines spoken for the speech file: a lines file read into
// texts by event and value, each text said by espeak-ng with one pinned
// voice, read back from its WAVE file and brought to the speech file's rate.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SpeechVoice {

// What every line is said with, so that two builds give the same samples.
constexpr const char *kProgram = "espeak-ng";
constexpr const char *kVoice = "en-us";
constexpr int kWordsPerMinute = 175;
constexpr int kPitch = 50;
constexpr int kAmplitude = 100;
constexpr int kRate = 22050; // the speech file's
constexpr int kPeak = 24000; // each line's loudest sample

// A lines file: "EVENT TEXT" or "EVENT@VALUE TEXT" a line, '#' a comment.
// The texts of a key keep their order.
using Lines = std::map<std::string, std::vector<std::string>>;
bool ReadLines(const std::vector<std::string> &text, Lines &out, std::string &error);
std::string Key(const std::string &event, long value); // value < 0: none

// The 16-bit PCM of a RIFF WAVE file, its channels mixed to one. False with
// the problem when the bytes are no such file.
bool ReadWave(const uint8_t *data, size_t size, std::vector<int16_t> &mono, int &rate, std::string &error);

// Samples at `from` Hz at `to` Hz, between neighbours.
std::vector<int16_t> Resampled(const std::vector<int16_t> &x, int from, int to);

// Whether the speaking program can be run.
bool Available();

// The speaking program's version line (part of each cached line's key).
std::string Version();

// A text spoken at kRate, silence cut from both ends and its loudest sample
// at kPeak. Said once and kept in `cache` (a folder) by the text and the
// settings, with `version`. False with the problem.
bool Speak(const std::string &text, const std::string &cache, const std::string &version,
           std::vector<int16_t> &pcm, std::string &error);

} // namespace SpeechVoice
