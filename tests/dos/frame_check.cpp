// Checks screenshots that DOSBox took of DEMO.COM against the software PC: each must be, index
// for index and palette entry for palette entry, one of the frames the headless run displays in
// one whole cycle (frame 0, the black page of the first pass, and the 360 passes after it).
//
//   dos-frame-check OUT_DIR CAPTURE.png...
//
// Prints the model frame each capture shows. A capture that matches none is kept in OUT_DIR with
// the nearest model frame (fewest differing pixels) and a picture of where they differ.
// Exit status: 0 all match, 1 a mismatch, 2 bad usage or an unreadable capture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "host/rgba.hpp"
#include "tools/frame_io.hpp"

namespace {

std::size_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        n += a[i] != b[i];
    }
    return n;
}

// Palette entries (of the 256) whose 8-bit levels are not DOSBox's widening of the model's DAC.
// DOSBox widens a 6-bit level exactly as rgba::widen6 does (63 -> 255, 42 -> 170, 32 -> 130).
int differing_entries(const frame_io::IndexedImage& capture, const frame_io::Picture& frame)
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

// Differing pixels white, the rest a dim copy of the capture.
bool write_difference(const std::string& path, const frame_io::IndexedImage& capture,
                      const frame_io::Picture& frame, std::string& error)
{
    std::vector<uint8_t> rgb(capture.pixels.size() * 3);
    for (std::size_t i = 0; i < capture.pixels.size(); ++i) {
        const uint8_t c = capture.pixels[i];
        for (int k = 0; k < 3; ++k) {
            rgb[3 * i + k] = c != frame.pixels[i] ? 255 : capture.palette[3 * c + k] / 4;
        }
    }
    return frame_io::write_rgb_png(path, capture.width, capture.height, rgb, error);
}

// Keeps the capture, the nearest model frame and their difference in out_dir.
void keep_mismatch(const std::string& out_dir, const std::string& capture_path,
                   const frame_io::IndexedImage& capture, const frame_io::Picture& nearest,
                   std::size_t nearest_number)
{
    namespace fs = std::filesystem;
    const std::string stem = fs::path(capture_path).stem().string();
    const std::string kept = out_dir + "/" + stem + "-dosbox.png";
    const std::string model =
        out_dir + "/" + stem + "-model-frame-" + std::to_string(nearest_number) + ".png";
    const std::string diff = out_dir + "/" + stem + "-difference.png";
    std::error_code ec;
    fs::copy_file(capture_path, kept, fs::copy_options::overwrite_existing, ec);
    std::string error;
    if (ec) {
        std::fprintf(stderr, "  cannot keep %s: %s\n", kept.c_str(), ec.message().c_str());
    }
    if (!frame_io::write_png(model, nearest, error) ||
        !write_difference(diff, capture, nearest, error)) {
        std::fprintf(stderr, "  %s\n", error.c_str());
    }
    std::fprintf(stderr, "  kept %s, %s and %s\n", kept.c_str(), model.c_str(), diff.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR CAPTURE.png...\n", argv[0]);
        return 2;
    }
    const std::string out_dir = argv[1];
    const std::vector<frame_io::Picture> frames = headless::run_keeping();
    if (frames.size() != headless::cycle_frames) {
        std::fprintf(stderr, "the headless run displayed %zu frames, not %llu\n", frames.size(),
                     static_cast<unsigned long long>(headless::cycle_frames));
        return 1;
    }

    bool all_match = true;
    std::set<std::size_t> shown;
    for (int a = 2; a < argc; ++a) {
        const std::string path = argv[a];
        frame_io::IndexedImage capture;
        std::string error;
        if (!frame_io::read_indexed_png(path, capture, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        if (capture.width != model::screen_width || capture.height != model::screen_height) {
            std::fprintf(stderr, "%s: %dx%d, not the demo's %dx%d mode\n", path.c_str(),
                         capture.width, capture.height, model::screen_width, model::screen_height);
            all_match = false;
            continue;
        }
        std::size_t nearest = 0;
        std::size_t fewest = capture.pixels.size() + 1;
        for (std::size_t k = 0; k < frames.size() && fewest != 0; ++k) {
            const std::size_t n = differing_pixels(capture.pixels, frames[k].pixels);
            if (n < fewest) {
                fewest = n;
                nearest = k;
            }
        }
        const int entries = differing_entries(capture, frames[nearest]);
        if (fewest == 0 && entries == 0) {
            std::printf("%s: model frame %zu\n", path.c_str(), nearest);
            shown.insert(nearest);
            continue;
        }
        all_match = false;
        std::fprintf(stderr,
                     "%s matches no model frame: nearest is frame %zu, %zu pixels differ, "
                     "%d palette entries differ\n",
                     path.c_str(), nearest, fewest, entries);
        keep_mismatch(out_dir, path, capture, frames[nearest], nearest);
    }
    if (all_match && argc > 3 && shown.size() < 2) {
        // The captures were taken frames apart: a demo that turns shows different frames.
        std::fprintf(stderr, "every capture shows the same frame: the animation does not run\n");
        return 1;
    }
    return all_match ? 0 : 1;
}
