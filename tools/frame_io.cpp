/*
 * Copies model frames into Pictures, turns Pictures into digests, indexed PNGs and looping GIFs,
 * and reads indexed PNGs back. Both file writers create an AtomicFile first, hand its descriptor
 * to stdio or giflib, and rename only after that owner has closed it without error. Early returns
 * leave cleanup to destructors, so the order in which the guard objects are declared matters.
 * Palettes stay at 6-bit levels in a Picture and are widened only when a PNG or GIF colour table
 * is built.
 */
#include "tools/frame_io.hpp"

#include <gif_lib.h>
#include <openssl/evp.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "host/rgba.hpp"

namespace frame_io {

namespace {

// A temporary file beside the target, renamed into place when complete and removed otherwise.
class AtomicFile {
public:
    // Makes the temporary file at once. When that fails, fd() stays negative and error() holds the
    // reason, so callers must test fd() first.
    explicit AtomicFile(const std::string& path) : path_(path)
    {
        const std::string::size_type slash = path.rfind('/');
        // "out/a.png" gives the temporary name "out/.capture-XXXXXX", and plain "a.png" gives
        // ".capture-XXXXXX" in the current folder. Sharing the target's folder keeps both names on
        // one file system, which rename needs.
        const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        temp_ = (slash == std::string::npos ? std::string() : dir) + ".capture-XXXXXX";
        // mkstemp overwrites the X characters in place, so temp_ then holds the real name to
        // rename or remove.
        fd_ = mkstemp(temp_.data());
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            temp_.clear();
            return;
        }
        // mkstemp makes the file private; give it the mode an ordinary new file would have.
        const mode_t mask = umask(0);
        // umask can only be read by setting it, so the second call puts the old value back. With a
        // mask of 022 the file gets 0666 & ~022 = 0644.
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!temp_.empty()) {
            std::remove(temp_.c_str());
        }
    }
    int fd() const { return fd_; }
    const std::string& error() const { return error_; }
    // The descriptor now belongs to someone else (a FILE or a GIF writer that closes it).
    void release_fd() { fd_ = -1; }
    // For a file closed by its new owner: moves it into place.
    bool rename_into_place()
    {
        // rename replaces an existing target in one step, so a reader opens either the old file or
        // the complete new one. On failure temp_ keeps its name and the destructor removes the
        // file.
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
            error_ = std::strerror(errno);
            return false;
        }
        temp_.clear();
        return true;
    }

private:
    std::string path_;
    std::string temp_;
    std::string error_;
    int fd_ = -1;
};

std::string fail(const std::string& path, const std::string& why)
{
    return "cannot write " + path + ": " + why;
}

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Writes rows through libpng into an open FILE. color_type PNG_COLOR_TYPE_PALETTE or _RGB.
bool png_to_file(FILE* file, int width, int height, int color_type, const png_color* palette,
                 const uint8_t* data, std::size_t stride)
{
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png == nullptr) {
        return false;
    }
    w.info = png_create_info_struct(w.png);
    if (w.info == nullptr) {
        return false;
    }
    // libpng reports errors by longjmp, which lands here and makes the function return false. This
    // must come before the first write call, and w is filled in earlier so that its destructor
    // frees both structures.
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        png_set_PLTE(w.png, w.info, palette, 256);
    }
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        png_write_row(w.png, data + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(w.png, nullptr);
    return true;
}

bool write_png_file(const std::string& path, int width, int height, int color_type,
                    const png_color* palette, const uint8_t* data, std::size_t stride,
                    std::string& error)
{
    AtomicFile out(path);
    if (out.fd() < 0) {
        error = fail(path, out.error());
        return false;
    }
    FILE* file = fdopen(out.fd(), "wb");
    if (file == nullptr) {
        error = fail(path, std::strerror(errno));
        return false;
    }
    // From here fclose closes the descriptor. Until now out owned it and would have closed it if
    // fdopen failed.
    out.release_fd();
    const bool written = png_to_file(file, width, height, color_type, palette, data, stride);
    // fflush hands the stdio buffer to the kernel and fsync waits for the disk, so the target name
    // is switched only after the data is stored.
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed) {
        error = fail(path, written ? std::strerror(saved) : "PNG encoding failed");
        return false;
    }
    if (!out.rename_into_place()) {
        error = fail(path, out.error());
        return false;
    }
    return true;
}

}  // namespace

bool can_write(const std::string& path, std::string& error)
{
    struct stat info {};
    // mkstemp would succeed beside a folder of this name and only the final rename would fail, so
    // this case is tested first. A path that does not exist passes on.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        error = fail(path, std::strerror(EISDIR));
        return false;
    }
    // Creating the temporary file is the test itself. The probe is never renamed, so its
    // destructor removes it and an existing target stays untouched.
    const AtomicFile probe(path);
    if (probe.fd() < 0) {
        error = fail(path, probe.error());
        return false;
    }
    return true;
}

Picture keep(const model::Frame& frame)
{
    Picture p;
    p.pixels.assign(frame.pixels(), frame.pixels() + model::frame_pixels);
    std::memcpy(p.dac.data(), frame.dac, sizeof p.dac);
    return p;
}

Picture keep_pages(const model::Frame& frame)
{
    constexpr int bytes_per_row = model::screen_width / 4;
    Picture p;
    p.height = 2 * model::screen_height;
    p.pixels.resize(2 * model::frame_pixels);
    std::memcpy(p.dac.data(), frame.dac, sizeof p.dac);
    // The pixels are read from video memory as it stands at this call; frame supplies only the
    // palette. A later call may pair other pixels with it.
    const uint8_t* vram = model::vram();
    uint8_t* out = p.pixels.data();
    for (const uint16_t page : page_offsets) {
        for (int y = 0; y < model::screen_height; ++y) {
            // row counts byte positions within a plane, and vram holds the four planes' bytes side
            // by side. For page 0x4000, x = 5, y = 2, row is 16384 + 160 = 16544 and the pixel is
            // byte 4 * 16545 + 1 = 66181.
            const std::size_t row = page + static_cast<std::size_t>(y) * bytes_per_row;
            for (int x = 0; x < model::screen_width; ++x) {
                *out++ = vram[4 * (row + x / 4) + x % 4];
            }
        }
    }
    return p;
}

std::string sha256_hex(const uint8_t* data, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string pixels_hash(const Picture& picture)
{
    return sha256_hex(picture.pixels.data(), picture.pixels.size());
}

std::string palette_hash(const Picture& picture)
{
    // The levels are copied out in a fixed order, so the hash does not depend on how DacEntry is
    // laid out in memory. Entry 255 fills bytes 765 to 767.
    uint8_t bytes[768];
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = picture.dac[i].r;
        bytes[3 * i + 1] = picture.dac[i].g;
        bytes[3 * i + 2] = picture.dac[i].b;
    }
    return sha256_hex(bytes, sizeof bytes);
}

bool write_png(const std::string& path, const Picture& picture, std::string& error)
{
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = rgba::widen6(picture.dac[i].r);
        palette[i].green = rgba::widen6(picture.dac[i].g);
        palette[i].blue = rgba::widen6(picture.dac[i].b);
    }
    return write_png_file(path, picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, palette,
                          picture.pixels.data(), static_cast<std::size_t>(picture.width), error);
}

bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string& error)
{
    return write_png_file(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(),
                          static_cast<std::size_t>(width) * 3, error);
}

namespace {

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngReader()
    {
        png_destroy_read_struct(&png, &info, nullptr);
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

}  // namespace

bool read_indexed_png(const std::string& path, IndexedImage& image, std::string& error)
{
    PngReader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    r.info = r.png != nullptr ? png_create_info_struct(r.png) : nullptr;
    if (r.info == nullptr) {
        error = "cannot read " + path + ": out of memory";
        return false;
    }
    // A libpng error below, such as a truncated row, lands here. image may by then hold the new
    // size and some rows, so use it only after a true result.
    if (setjmp(png_jmpbuf(r.png))) {
        error = "cannot read " + path + ": not a valid PNG";
        return false;
    }
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    // These limits make each row one byte per pixel and deliver it in a single pass, so it fits
    // its slot in pixels. A 4-bit palette image is refused, not expanded.
    if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(r.png, r.info) != 8 ||
        png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) {
        error = "cannot read " + path + ": not an 8-bit indexed PNG";
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(r.png, r.info));
    image.height = static_cast<int>(png_get_image_height(r.png, r.info));
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(r.png, r.info, &palette, &entries);
    // Entries past the file's palette stay black: with 16 entries, bytes 0 to 47 are filled and
    // the rest remain zero.
    image.palette.fill(0);
    image.palette_size = entries;
    for (int i = 0; i < entries && i < 256; ++i) {
        image.palette[3 * i] = palette[i].red;
        image.palette[3 * i + 1] = palette[i].green;
        image.palette[3 * i + 2] = palette[i].blue;
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(r.png, image.pixels.data() + static_cast<std::size_t>(y) * image.width, nullptr);
    }
    return true;
}

namespace {

ColorMapObject* make_color_map(const Picture& picture)
{
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < 256; ++i) {
        map->Colors[i].Red = rgba::widen6(picture.dac[i].r);
        map->Colors[i].Green = rgba::widen6(picture.dac[i].g);
        map->Colors[i].Blue = rgba::widen6(picture.dac[i].b);
    }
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
// Both pictures must have the same size, since rows of before are found with after's width.
Box changed_box(const Picture& before, const Picture& after)
{
    // The box starts inside out, so the first differing pixel sets all four edges. Changes at (10,
    // 5) and (12, 9) end as left 10, right 12, top 5, bottom 9, returned as {10, 5, 3, 5}.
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

bool write_gif(const std::string& path, const std::vector<Picture>& pictures,
               uint64_t dots_per_picture, std::string& error)
{
    if (pictures.empty()) {
        error = fail(path, "no frames to write");
        return false;
    }
    AtomicFile out(path);
    if (out.fd() < 0) {
        error = fail(path, out.error());
        return false;
    }
    int status = 0;
    // Declared after out, so it is destroyed first: the GIF and its descriptor are closed before
    // out removes the temporary file.
    GifCloser closer;
    closer.gif = EGifOpenFileHandle(out.fd(), &status);
    if (closer.gif == nullptr) {
        error = fail(path, GifErrorString(status));
        return false;
    }
    out.release_fd();  // closing the GIF closes the descriptor
    GifFileType* gif = closer.gif;
    EGifSetGifVersion(gif, true);
    const Picture& first = pictures.front();
    ColorMapObject* global = make_color_map(first);
    const bool screen_ok =
        global != nullptr && EGifPutScreenDesc(gif, first.width, first.height, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    if (!screen_ok) {
        error = fail(path, GifErrorString(gif->Error));
        return false;
    }
    // Loop forever.
    const unsigned char netscape[] = "NETSCAPE2.0";
    const unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
        error = fail(path, GifErrorString(gif->Error));
        return false;
    }

    uint64_t shown_cs = 0;  // centiseconds of delay written so far
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // Delay: the frame's end on the true clock, rounded to centiseconds, minus what was
        // already written, so rounding never accumulates.
        const uint64_t end_cs =
            ((i + 1) * dots_per_picture * 100 + model::dot_clock_hz / 2) / model::dot_clock_hz;
        // If a picture lasts 1.43 centiseconds, the ends 1.43, 2.86 and 4.29 round to 1, 3 and 4,
        // so the delays are 1, 2 and 1.
        const uint64_t delay = end_cs - shown_cs;
        shown_cs = end_cs;
        GraphicsControlBlock control{};
        // The previous picture stays on the screen, so pixels outside the changed box need not be
        // stored again.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = static_cast<int>(delay);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType control_bytes[4];
        EGifGCBToExtension(&control, control_bytes);
        const Box box = i == 0 ? Box{0, 0, p.width, p.height} : changed_box(pictures[i - 1], p);
        ColorMapObject* local =
            std::memcmp(p.dac.data(), first.dac.data(), sizeof p.dac) == 0 ? nullptr : make_color_map(p);
        bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control_bytes) == GIF_OK &&
                  EGifPutImageDesc(gif, box.left, box.top, box.width, box.height, false, local) ==
                      GIF_OK;
        GifFreeMapObject(local);
        for (int y = 0; ok && y < box.height; ++y) {
            // Start of the box's row y within the full picture: with width 320, top 5, left 10 and
            // y = 2 it is 7 * 320 + 10 = 2250.
            const std::size_t at = static_cast<std::size_t>(box.top + y) * p.width + box.left;
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(p.pixels.data() + at), box.width) == GIF_OK;
        }
        if (!ok) {
            error = fail(path, GifErrorString(gif->Error));
            return false;
        }
    }
    // closer gives up the handle so that it is not closed twice. The explicit close writes the end
    // of the file, so its result counts, and its error comes through status because gif is gone by
    // then.
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &status) != GIF_OK) {
        error = fail(path, GifErrorString(status));
        return false;
    }
    if (!out.rename_into_place()) {
        error = fail(path, out.error());
        return false;
    }
    return true;
}

}  // namespace frame_io
