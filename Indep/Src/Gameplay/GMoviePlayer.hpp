#pragma once
// The gameplay movie queue.

#include <string>
#include <vector>

class GMoviePlayer {
public:
    // Movies queued to play in order.
    static void Queue(const char *movie) { sQueued.push_back(movie ? movie : ""); }
    static inline std::vector<std::string> sQueued;
};
