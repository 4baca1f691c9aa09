#pragma once
// The display circuits' readout: what the console puts on the screen from
// the GS's buffers. Each enabled circuit reads its frame buffer (DISPFB) into
// its display rectangle (DISPLAY, with magnification); circuit 1 is blended
// over circuit 2 or the background colour as PMODE says. The picture covers
// the rectangles of the enabled circuits, one pixel per magnified pixel of
// the finer circuit; interlaced frame mode shows each buffer line twice.

#include "Host/gs/Gs.hpp"

#include <cstdint>
#include <vector>

namespace Host::Display {

struct Picture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels; // RGBA, R in the low byte, alpha 255
};

void ReadOut(const Host::Gs::DisplaySettings &s, const Host::Gs::LocalMemory &m, Picture *out);
// The readout of the GS as it stands.
void ReadOutNow(Picture *out);

// A readout taken later, on another thread: the pages of GS memory that the
// enabled circuits show are copied into `image` (LOCAL_MEMORY_SIZE bytes
// and 16 of slack, laid out as GS memory); then, with the same settings,
// the picture's size and its pixels from the image. ReadOutImage uses
// nothing of the program's new and delete.
void CopyShownPages(const Host::Gs::DisplaySettings &s, const Host::Gs::LocalMemory &m, uint8_t *image);
void PictureSize(const Host::Gs::DisplaySettings &s, uint32_t *width, uint32_t *height);
void ReadOutImage(const Host::Gs::DisplaySettings &s, const uint8_t *image, uint32_t *pixels);

} // namespace Host::Display
