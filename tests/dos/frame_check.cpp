// Checks pictures of DEMO.COM's screen taken in an emulator against the software PC: each must be
// one of the frames the headless run displays in one whole cycle (frame 0, the black page of the
// first pass, and the 360 passes after it).
//
//   dos-frame-check OUT_DIR CAPTURE.png...
//       DOSBox's screenshots: 320x200 indexed PNGs, compared index for index and palette entry
//       for palette entry (DOSBox widens the DAC's 6-bit levels to 8 bits as rgba::widen6 does).
//   dos-frame-check --six-bit [--bars TOP,BOTTOM] OUT_DIR DUMP.png|WINDOW.xwd...
//       QEMU's screendumps (RGB PNGs) or X window dumps of Bochs's window: at a whole multiple
//       of 320x200 (640x400: each pixel a 2x2 block) once the TOP and BOTTOM rows of a window's
//       own bars are left off, compared colour for colour at the DAC's 6 bits, each 8-bit
//       channel shifted right by 2. The emulators widen a level their own ways, so their 8 bits
//       differ from the model's.
//
// Prints the model frame each capture shows. A capture that matches none is kept in OUT_DIR with
// the nearest model frame (fewest differing pixels) and a picture of where they differ.
// Exit status: 0 all match, 1 a mismatch, 2 bad usage or an unreadable capture.
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/png_file.hpp"
#include "media/rgba.hpp"
#include "support/xwd.hpp"

namespace {

constexpr int width = model::screen_width;
constexpr int height = model::screen_height;

enum class Mode { indexed, six_bit };

// How a capture was read: a file that is no picture ends the check; a picture of another size,
// or one not made of whole scaled pixels, is a mismatch.
enum class Read { ok, not_whole_pixels, not_the_mode, unreadable };

// What a capture shows, pixel by pixel in the demo's 320x200, as the mode compares it: palette
// indices, or 6-bit colours packed as r << 12 | g << 6 | b.
struct Capture {
    std::vector<uint32_t> values;
    std::vector<uint8_t> rgb;     // its own colours, for the picture of the differences
    media::IndexedImage indexed;  // indexed mode: the file, palette and all
};

uint32_t packed(unsigned r, unsigned g, unsigned b)
{
    return r << 12 | g << 6 | b;
}

// The value of each palette index of a frame, in the mode's terms.
std::array<uint32_t, 256> frame_table(const media::Picture& frame, Mode mode)
{
    std::array<uint32_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        const model::DacEntry& d = frame.dac[i];
        table[i] = mode == Mode::indexed ? static_cast<uint32_t>(i) : packed(d.r, d.g, d.b);
    }
    return table;
}

// Pixels where the capture and the frame differ, counted until they pass `limit`.
std::size_t differing_pixels(const Capture& capture, const media::Picture& frame,
                             const std::array<uint32_t, 256>& table, std::size_t limit)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < capture.values.size() && n <= limit; ++i) {
        n += capture.values[i] != table[frame.pixels[i]];
    }
    return n;
}

// Palette entries (of the 256) whose 8-bit levels are not DOSBox's widening of the model's DAC.
// DOSBox widens a 6-bit level exactly as rgba::widen6 does (63 -> 255, 42 -> 170, 32 -> 130).
int differing_entries(const media::IndexedImage& capture, const media::Picture& frame)
{
    int n = 0;
    for (int i = 0; i < 256; ++i) {
        const model::DacEntry& d = frame.dac[i];
        const uint8_t* p = &capture.palette[3 * i];
        const bool same = i < capture.palette_size && p[0] == rgba::widen6(d.r) &&
                          p[1] == rgba::widen6(d.g) && p[2] == rgba::widen6(d.b);
        n += !same;
    }
    return n;
}

Read read_indexed(const std::string& path, Capture& capture, std::string& error)
{
    media::IndexedImage& image = capture.indexed;
    if (!media::read_indexed_png(path, image, error)) {
        return Read::unreadable;
    }
    if (image.width != width || image.height != height) {
        error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                ", not the demo's 320x200 mode";
        return Read::not_the_mode;
    }
    capture.values.assign(image.pixels.begin(), image.pixels.end());
    capture.rgb.resize(image.pixels.size() * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::memcpy(&capture.rgb[3 * i], &image.palette[3 * image.pixels[i]], 3);
    }
    return Read::ok;
}

// Reads an RGB (or any) PNG as 8-bit RGB through libpng's simplified interface.
bool read_rgb_png(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb,
                  std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return true;
}

bool is_window_dump(const std::string& path)
{
    return std::filesystem::path(path).extension() == ".xwd";
}

// Rows at the top and bottom of a capture that are a window's own (Bochs's buttons and status
// line), not the screen's.
struct Bars {
    int top = 0;
    int bottom = 0;
};

// A screendump or window dump, less its bars, at `scale` times the mode's size in each
// direction, each block of scale x scale pixels one colour, to the demo's 320x200 at 6 bits.
Read read_six_bit(const std::string& path, Bars bars, Capture& capture, std::string& error)
{
    int w = 0;
    int h = 0;
    std::vector<uint8_t> dump;
    if (is_window_dump(path)) {
        xwd::Image window;
        if (!xwd::read_xwd(path, window, error)) {
            return Read::unreadable;
        }
        w = window.width;
        h = window.height;
        dump = std::move(window.rgb);
    } else if (!read_rgb_png(path, w, h, dump, error)) {
        return Read::unreadable;
    }
    if (h <= bars.top + bars.bottom) {
        error = path + ": " + std::to_string(h) + " rows, no more than its bars";
        return Read::not_the_mode;
    }
    const std::ptrdiff_t row_bytes = std::ptrdiff_t{3} * w;
    dump.erase(dump.begin() + (h - bars.bottom) * row_bytes, dump.end());
    dump.erase(dump.begin(), dump.begin() + bars.top * row_bytes);
    h -= bars.top + bars.bottom;
    const int scale = w / width;
    if (scale < 1 || w != scale * width || h != scale * height) {
        error = path + ": " + std::to_string(w) + "x" + std::to_string(h) +
                ", not a whole multiple of the demo's 320x200 mode";
        return Read::not_the_mode;
    }
    capture.values.resize(static_cast<std::size_t>(width) * height);
    capture.rgb.resize(capture.values.size() * 3);
    int uneven = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* corner =
                &dump[3 * (static_cast<std::size_t>(y) * scale * w + x * scale)];
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    const std::size_t at = static_cast<std::size_t>(y * scale + dy) * w +
                                           static_cast<std::size_t>(x * scale + dx);
                    uneven += std::memcmp(&dump[3 * at], corner, 3) != 0;
                }
            }
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            capture.values[i] = packed(corner[0] >> 2, corner[1] >> 2, corner[2] >> 2);
            std::memcpy(&capture.rgb[3 * i], corner, 3);
        }
    }
    if (uneven != 0) {
        error = path + ": " + std::to_string(uneven) + " pixels differ from their " +
                std::to_string(scale) + "x" + std::to_string(scale) +
                " block: the picture is not the mode's pixels scaled up";
        return Read::not_whole_pixels;
    }
    return Read::ok;
}

// Differing pixels white, the rest a dim copy of the capture.
bool write_difference(const std::string& path, const Capture& capture, const media::Picture& frame,
                      const std::array<uint32_t, 256>& table, std::string& error)
{
    std::vector<uint8_t> rgb(capture.rgb.size());
    for (std::size_t i = 0; i < capture.values.size(); ++i) {
        const bool differs = capture.values[i] != table[frame.pixels[i]];
        for (int k = 0; k < 3; ++k) {
            rgb[3 * i + k] = differs ? 255 : capture.rgb[3 * i + k] / 4;
        }
    }
    return media::write_rgb_png(path, width, height, rgb, error);
}

// Keeps the capture, the nearest model frame and their difference in out_dir.
void keep_mismatch(const std::string& out_dir, const std::string& capture_path,
                   const Capture& capture, const media::Picture& nearest,
                   const std::array<uint32_t, 256>& table, std::size_t nearest_number)
{
    namespace fs = std::filesystem;
    const std::string stem = fs::path(capture_path).stem().string();
    const std::string kept = out_dir + "/" + stem + "-capture.png";
    const std::string model =
        out_dir + "/" + stem + "-model-frame-" + std::to_string(nearest_number) + ".png";
    const std::string diff = out_dir + "/" + stem + "-difference.png";
    std::error_code ec;
    std::string error;
    if (is_window_dump(capture_path)) {
        // A picture to look at: the screen's pixels as the window showed them.
        if (!media::write_rgb_png(kept, width, height, capture.rgb, error)) {
            std::fprintf(stderr, "  %s\n", error.c_str());
        }
    } else if (!fs::equivalent(capture_path, kept, ec)) {
        fs::copy_file(capture_path, kept, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        std::fprintf(stderr, "  cannot keep %s: %s\n", kept.c_str(), ec.message().c_str());
    }
    if (!media::write_png(model, nearest, error) ||
        !write_difference(diff, capture, nearest, table, error)) {
        std::fprintf(stderr, "  %s\n", error.c_str());
    }
    std::fprintf(stderr, "  kept %s, %s and %s\n", kept.c_str(), model.c_str(), diff.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    Mode mode = Mode::indexed;
    Bars bars;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--six-bit") == 0) {
        mode = Mode::six_bit;
        first = 2;
        if (argc > 3 && std::strcmp(argv[2], "--bars") == 0) {
            char end = 0;
            if (std::sscanf(argv[3], "%d,%d%c", &bars.top, &bars.bottom, &end) != 2 ||
                bars.top < 0 || bars.bottom < 0) {
                std::fprintf(stderr, "--bars takes TOP,BOTTOM: two counts of rows, not %s\n",
                             argv[3]);
                return 2;
            }
            first = 4;
        }
    }
    if (argc < first + 2) {
        std::fprintf(stderr,
                     "usage: %s [--six-bit [--bars TOP,BOTTOM]] OUT_DIR CAPTURE.png|.xwd...\n",
                     argv[0]);
        return 2;
    }
    const std::string out_dir = argv[first];
    const std::vector<media::Picture> frames = headless::run_keeping();
    if (frames.size() != headless::cycle_frames) {
        std::fprintf(stderr, "the headless run displayed %zu frames, not %llu\n", frames.size(),
                     static_cast<unsigned long long>(headless::cycle_frames));
        return 1;
    }
    std::vector<std::array<uint32_t, 256>> tables;
    tables.reserve(frames.size());
    for (const media::Picture& frame : frames) {
        tables.push_back(frame_table(frame, mode));
    }

    bool all_match = true;
    std::set<std::size_t> shown;
    const int captures = argc - first - 1;
    for (int a = first + 1; a < argc; ++a) {
        const std::string path = argv[a];
        Capture capture;
        std::string error;
        const Read read = mode == Mode::indexed ? read_indexed(path, capture, error)
                                                : read_six_bit(path, bars, capture, error);
        if (read != Read::ok) {
            std::fprintf(stderr, "%s\n", error.c_str());
            if (read == Read::unreadable) {
                return 2;
            }
            all_match = false;
            if (read == Read::not_the_mode) {
                continue;
            }
        }
        std::size_t nearest = 0;
        std::size_t fewest = capture.values.size();
        for (std::size_t k = 0; k < frames.size() && fewest != 0; ++k) {
            const std::size_t n = differing_pixels(capture, frames[k], tables[k], fewest);
            if (n < fewest) {
                fewest = n;
                nearest = k;
            }
        }
        const int entries =
            mode == Mode::indexed ? differing_entries(capture.indexed, frames[nearest]) : 0;
        if (read == Read::ok && fewest == 0 && entries == 0) {
            std::printf("%s: model frame %zu\n", path.c_str(), nearest);
            shown.insert(nearest);
            continue;
        }
        all_match = false;
        std::fprintf(stderr, "%s matches no model frame: nearest is frame %zu, %zu pixels differ",
                     path.c_str(), nearest, fewest);
        if (mode == Mode::indexed) {
            std::fprintf(stderr, ", %d palette entries differ", entries);
        }
        std::fprintf(stderr, "\n");
        keep_mismatch(out_dir, path, capture, frames[nearest], tables[nearest], nearest);
    }
    if (all_match && captures > 1 && shown.size() < 2) {
        // The captures were taken frames apart: a demo that turns shows different frames.
        std::fprintf(stderr, "every capture shows the same frame: the animation does not run\n");
        return 1;
    }
    return all_match ? 0 : 1;
}
