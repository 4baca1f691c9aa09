#pragma once
// What the sample-disc picture tests share: the picture the display shows
// after two frames, its comparison with the golden pictures in
// tests/SampleDisc/pictures (written again with TW_UPDATE_SCENES=1), and
// the checks of a drawing run in a process of its own.

#include "Host/display/Readout.hpp"
#include "Lumivex/LumivexE.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace DisplayPicture {

// Each failed check printed, and counted for the run's exit code.
struct Checks {
    int Failed = 0;
    void operator()(bool ok, const std::string &what) {
        if (!ok) {
            ++Failed;
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        }
    }
};

// The picture shown after two frames (the first lays the views out), each
// frame displayed after `beforeEach`.
inline Host::Display::Picture Shown(const std::function<void()> &beforeEach = [] {}) {
    for (int i = 0; i < 2; ++i) {
        beforeEach();
        eDisplayFrame();
    }
    eWaitUntilRenderingDone();
    Host::Display::Picture p;
    Host::Display::ReadOutNow(&p);
    return p;
}

// The picture against pictures/<name>.png: empty when they match, else
// what differs.
inline std::string Compare(const std::string &name, const ModelPicture::Picture &p) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    return ModelPicture::CompareWithPng(std::string(src ? src : ".") + "/tests/SampleDisc/pictures/" + name +
                                            ".png",
                                        p, update && *update == '1');
}

inline std::string Compare(const std::string &name, const Host::Display::Picture &p) {
    ModelPicture::Picture g;
    g.Width = static_cast<int>(p.Width);
    g.Height = static_cast<int>(p.Height);
    g.Rgba = p.Pixels;
    return Compare(name, g);
}

// The pixel at (x, y).
inline uint32_t At(const Host::Display::Picture &p, int x, int y) {
    return p.Pixels[static_cast<size_t>(y) * p.Width + static_cast<size_t>(x)];
}

} // namespace DisplayPicture
