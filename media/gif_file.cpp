/*
 * Encodes pictures as an animated GIF with giflib, which hands its output to a callback in pieces.
 * encode_gif collects the pieces in memory by running a GifStream over a whole list. The first add
 * writes the header; each later one is compared with the picture kept from the call before and
 * stores just the rectangle that differs. finish comes last, since closing the giflib handle
 * writes the end of the file.
 */
#include "media/gif_file.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "media/rgba.hpp"

namespace media {

namespace {

// giflib takes any count other than the length asked for as a failed write, so a refusing writer
// is reported as 0.
int append(GifFileType* gif, const GifByteType* data, int length)
{
    const auto* write = static_cast<const GifStream::Write*>(gif->UserData);
    return (*write)(data, static_cast<std::size_t>(length)) ? length : 0;
}

// The caller owns the map and frees it, also after giflib has taken its own copy.
ColorMapObject* make_color_map(const Picture& picture)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) {
        return nullptr;
    }
    rgba::palette(picture.dac.data(), map->Colors);
    return map;
}

// Smallest rectangle holding every pixel that differs between two pictures.
struct Box {
    int left, top, width, height;
};
Box changed_box(const Picture& before, const Picture& after)
{
    // The bounds start inside out, so the first difference sets all four: a lone change at (5, 3)
    // gives left = right = 5 and a width of 1. Both pictures are indexed by the width of `after`,
    // so they must have the same size.
    int left = after.width, right = -1, top = after.height, bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        const uint8_t* a = before.pixels.data() + static_cast<std::size_t>(y) * after.width;
        const uint8_t* b = after.pixels.data() + static_cast<std::size_t>(y) * after.width;
        for (int x = 0; x < after.width; ++x) {
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {0, 0, 1, 1};  // nothing changed: one unchanged pixel keeps the frame's delay
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

bool encode_gif(const std::vector<Picture>& pictures, uint64_t dots_per_picture,
                std::vector<uint8_t>& bytes, std::string& error)
{
    // Earlier contents are dropped; after a failure the bytes hold an incomplete file.
    bytes.clear();
    GifStream gif(
        [&bytes](const uint8_t* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        },
        dots_per_picture);
    for (const Picture& picture : pictures) {
        if (!gif.add(picture, error)) {
            return false;
        }
    }
    return gif.finish(error);
}

GifStream::GifStream(Write write, uint64_t dots_per_picture)
    : write_(std::move(write)), dots_per_picture_(dots_per_picture)
{
}

GifStream::~GifStream()
{
    // Reached with a handle when finish was not called. Closing may still send bytes to write_, so
    // whatever that refers to must outlive the stream.
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(static_cast<GifFileType*>(gif_), &ignored);
    }
}

// The header, the screen with the first picture's palette as the global one, and the loop.
bool GifStream::begin(const Picture& first, std::string& error)
{
    int status = 0;
    // giflib keeps this pointer to write_ as its UserData, so the stream must stay at one address.
    GifFileType* gif = EGifOpen(&write_, append, &status);
    if (gif == nullptr) {
        error = GifErrorString(status);
        return false;
    }
    // Stored before anything is written, so the destructor closes the handle if a later step
    // fails.
    gif_ = gif;
    // Extensions need GIF89a, and the version goes out with the screen descriptor, so it is set
    // first.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = make_color_map(first);
    const bool screen_ok = global != nullptr && EGifPutScreenDesc(gif, first.width, first.height, 8,
                                                                  0, global) == GIF_OK;
    GifFreeMapObject(global);
    if (!screen_ok) {
        error = GifErrorString(gif->Error);
        return false;
    }
    // Loop forever.
    const unsigned char netscape[] = "NETSCAPE2.0";
    // Sub-block number 1, then the repeat count, low byte first; 0 repeats without end.
    const unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
        error = GifErrorString(gif->Error);
        return false;
    }
    first_dac_ = first.dac;
    return true;
}

bool GifStream::add(const Picture& p, std::string& error)
{
    if (count_ == 0 && !begin(p, error)) {
        return false;
    }
    auto* gif = static_cast<GifFileType*>(gif_);
    // Delay: the frame's end on the true clock, rounded to centiseconds, minus what was already
    // written, so rounding never accumulates.
    const uint64_t end_cs =
        ((count_ + 1) * dots_per_picture_ * 100 + model::dot_clock_hz / 2) / model::dot_clock_hz;
    const uint64_t delay = end_cs - shown_cs_;
    shown_cs_ = end_cs;
    GraphicsControlBlock control{};
    // Each picture stays on the screen, so the next needs to paint just its box over it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType control_bytes[4];
    EGifGCBToExtension(&control, control_bytes);
    const Box box = count_ == 0 ? Box{0, 0, p.width, p.height} : changed_box(previous_, p);
    // A null map makes the picture use the global palette.
    ColorMapObject* local = std::memcmp(p.dac.data(), first_dac_.data(), sizeof first_dac_) == 0
                                ? nullptr
                                : make_color_map(p);
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
        // giflib keeps a copy of the last picture's own palette and, given a picture without one,
        // forgets the copy without freeing it.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    bool ok =
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control_bytes) == GIF_OK &&
        EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, local) == GIF_OK;
    GifFreeMapObject(local);
    for (int y = 0; ok && y < box.height; ++y) {
        // The box's rows lie a full picture width apart: at width 320, a box at left 5, top 2
        // starts at pixel 645.
        const std::size_t at = static_cast<std::size_t>(box.top + y) * p.width + box.left;
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.pixels.data() + at), box.width) == GIF_OK;
    }
    if (!ok) {
        error = GifErrorString(gif->Error);
        return false;
    }
    // Kept only once the picture is fully written, as the base for the next comparison.
    previous_.pixels.assign(p.pixels.begin(), p.pixels.end());
    previous_.width = p.width;
    previous_.height = p.height;
    ++count_;
    return true;
}

bool GifStream::finish(std::string& error)
{
    if (count_ == 0) {
        error = "no frames to write";
        return false;
    }
    auto* gif = static_cast<GifFileType*>(gif_);
    // Closing frees the handle even when it fails, so it is forgotten first and the destructor
    // cannot close it again; the error comes back through `status`.
    gif_ = nullptr;
    int status = 0;
    if (EGifCloseFile(gif, &status) != GIF_OK) {
        error = GifErrorString(status);
        return false;
    }
    return true;
}

}  // namespace media
