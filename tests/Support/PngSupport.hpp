#pragma once
// Captured frames read back for the tests: a PNG file as RGBA pixels.

#include "Host/display/Readout.hpp"

#include <png.h>

#include <cstring>
#include <string>

namespace TestSupport {

inline bool ReadPng(const std::string &path, Host::Display::Picture *out) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out->Width = image.width;
    out->Height = image.height;
    out->Pixels.assign(size_t(image.width) * image.height, 0);
    bool ok = png_image_finish_read(&image, nullptr, out->Pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace TestSupport
