#include "media/gif_file.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "media/rgba.hpp"

namespace media {

namespace {

int append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

ColorMapObject* make_color_map(const Picture& picture)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) {
        return nullptr;
    }
    rgba::palette(picture.dac.data(), map->Colors);
    return map;
}

struct GifCloser {
    GifFileType* gif = nullptr;
    ~GifCloser()
    {
        if (gif != nullptr) {
            int ignored = 0;
            EGifCloseFile(gif, &ignored);
        }
    }
};

// Smallest rectangle holding every pixel that differs between two pictures.
struct Box {
    int left, top, width, height;
};
Box changed_box(const Picture& before, const Picture& after)
{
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
    bytes.clear();
    if (pictures.empty()) {
        error = "no frames to write";
        return false;
    }
    int status = 0;
    GifCloser closer;
    closer.gif = EGifOpen(&bytes, append, &status);
    if (closer.gif == nullptr) {
        error = GifErrorString(status);
        return false;
    }
    GifFileType* gif = closer.gif;
    EGifSetGifVersion(gif, true);
    const Picture& first = pictures.front();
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
    const unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
        error = GifErrorString(gif->Error);
        return false;
    }

    uint64_t shown_cs = 0;  // centiseconds of delay written so far
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // Delay: the frame's end on the true clock, rounded to centiseconds, minus what was
        // already written, so rounding never accumulates.
        const uint64_t end_cs =
            ((i + 1) * dots_per_picture * 100 + model::dot_clock_hz / 2) / model::dot_clock_hz;
        const uint64_t delay = end_cs - shown_cs;
        shown_cs = end_cs;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = static_cast<int>(delay);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType control_bytes[4];
        EGifGCBToExtension(&control, control_bytes);
        const Box box = i == 0 ? Box{0, 0, p.width, p.height} : changed_box(pictures[i - 1], p);
        ColorMapObject* local = std::memcmp(p.dac.data(), first.dac.data(), sizeof p.dac) == 0
                                    ? nullptr
                                    : make_color_map(p);
        if (local == nullptr && gif->Image.ColorMap != nullptr) {
            // giflib keeps a copy of the last picture's own palette and, given a picture without
            // one, forgets the copy without freeing it.
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        bool ok =
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control_bytes) == GIF_OK &&
            EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, local) == GIF_OK;
        GifFreeMapObject(local);
        for (int y = 0; ok && y < box.height; ++y) {
            const std::size_t at = static_cast<std::size_t>(box.top + y) * p.width + box.left;
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.pixels.data() + at), box.width) ==
                 GIF_OK;
        }
        if (!ok) {
            error = GifErrorString(gif->Error);
            return false;
        }
    }
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &status) != GIF_OK) {
        error = GifErrorString(status);
        return false;
    }
    return true;
}

}  // namespace media
