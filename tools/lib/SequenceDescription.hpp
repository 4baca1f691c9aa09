#pragma once
// Reads the disc builder's description of a small event track and writes it
// as a sequencer data image:
//   engine NAME            the engine (a scene's event track is named as the scene)
//   on STIMULUS SECONDS    the GLOBAL system's idle state answers the stimulus
//                          with a transition of that length back to idle
//   at SECONDS EVENT [int N | float X | hash TEXT] ...
//                          an event the transition fires at that time
// '#' starts a comment.

#include <cstdint>
#include <string>
#include <vector>

// The image's bytes, or false with the line and the problem in error.
bool WriteSequenceDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                              std::string &error);
