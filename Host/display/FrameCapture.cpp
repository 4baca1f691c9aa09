#include "Host/display/FrameCapture.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace Host::Display {

namespace {

struct Capture {
    bool On = false;
    std::string Directory;
    int Limit = 0;
    int Written = 0;
};

Capture &TheCapture() {
    static Capture *c = new Capture();
    return *c;
}

} // namespace

bool WritePng(const char *path, const Picture &picture) {
    std::string temporary = std::string(path) + ".part";
    FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "Display: cannot write \"%s\": %s\n", path, std::strerror(errno));
        return false;
    }
    // Nothing with a destructor may live between setjmp and libpng's longjmp.
    std::string row(size_t(picture.Width) * 3, '\0');
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, picture.Width, picture.Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < picture.Height; ++y) {
            for (uint32_t x = 0; x < picture.Width; ++x) {
                uint32_t p = picture.Pixels[size_t(y) * picture.Width + x];
                row[x * 3] = static_cast<char>(p & 0xFF);
                row[x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
                row[x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
            }
            png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (std::fclose(f) != 0)
        ok = false;
    // Written in full before it takes the name.
    if (ok && std::rename(temporary.c_str(), path) != 0)
        ok = false;
    if (!ok) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "Display: could not write the picture \"%s\"\n", path);
    }
    return ok;
}

bool StartCapture(const char *directory, int limit) {
    Capture &c = TheCapture();
    struct stat st;
    if (stat(directory, &st) != 0) {
        // Its parents too, as a folder named on a fresh machine may need them.
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) {
            std::fprintf(stderr, "Display: cannot make the capture directory \"%s\": %s\n", directory,
                         error.message().c_str());
            return false;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "Display: the capture directory \"%s\" is not a directory\n", directory);
        return false;
    }
    c.On = true;
    c.Directory = directory;
    c.Limit = limit < 0 ? 0 : limit;
    c.Written = 0;
    return true;
}

void StopCapture() {
    TheCapture().On = false;
}

bool IsCapturing() {
    return TheCapture().On;
}

void CaptureFrame(const Picture &picture) {
    Capture &c = TheCapture();
    if (!c.On)
        return;
    if (c.Limit > 0 && c.Written >= c.Limit) {
        c.On = false;
        return;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05d.png", c.Written + 1);
    if (!WritePng((c.Directory + name).c_str(), picture)) {
        // A full disc or a removed directory: stop rather than fail every frame.
        c.On = false;
        return;
    }
    c.Written += 1;
}

int CapturedFrames() {
    return TheCapture().Written;
}

} // namespace Host::Display
