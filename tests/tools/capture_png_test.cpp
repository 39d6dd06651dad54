// The PNGs of demo-capture read back, indices and palette: --png K against the frame goldens;
// --vram K (both pages of video memory at a displayed frame, in screen layout) against the model's
// memory decoded here by the plane formula and against the goldens (the shown page is frame K,
// the other still holds K - 1). Palettes against the frame's DAC widened here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "media/png_file.hpp"
#include "support/capture_tool.hpp"
#include "support/data.hpp"
#include "support/palette.hpp"
#include "support/temp_folder.hpp"
#include "support/unchained.hpp"

namespace {

using headless::cycle_frames;
using testing_support::golden_hashes;

struct Memory {
    std::vector<uint8_t> vram;
    std::vector<model::DacEntry> dac;
    uint16_t start = 0;
};

// Video memory, palette and start address at each of the given frames, from an in-process run.
std::map<uint64_t, Memory> memory_at(const std::vector<uint64_t>& frames, uint64_t run_frames)
{
    std::map<uint64_t, Memory> kept;
    headless::Script script = headless::stop_after(run_frames);
    script.on_frame = [&](const model::Frame& f) {
        for (const uint64_t k : frames) {
            if (f.number == k) {
                kept[k] = {{model::vram(), model::vram() + model::vram_bytes},
                           {f.dac, f.dac + 256},
                           f.start_address};
            }
        }
    };
    headless::run(script);
    return kept;
}

// Reads one of the tool's indexed PNGs and checks its size and its palette: the DAC, widened.
void read_picture(const std::string& path, int height, const std::vector<model::DacEntry>& dac,
                  media::IndexedImage& image)
{
    std::string error;
    ASSERT_TRUE(media::read_indexed_png(path, image, error)) << error;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.palette_size, 256);
    EXPECT_TRUE(testing_support::is_widened_palette(image.palette.data(), dac.data()));
}

}  // namespace

TEST(CapturePng, FramesAndBothPagesWithTheirPalette)
{
    const testing_support::TempFolder folder;
    const std::vector<uint64_t> frames = {1, 2, 37, 360};
    std::vector<std::string> arguments = {"--frames", std::to_string(cycle_frames)};
    for (const uint64_t k : frames) {
        const std::string n = std::to_string(k);
        arguments.insert(arguments.end(), {"--vram", n, folder / ("v" + n + ".png")});
        arguments.insert(arguments.end(), {"--png", n, folder / ("f" + n + ".png")});
    }
    const testing_support::CaptureRun run =
        testing_support::run_capture(arguments, folder / "out", folder / "err");
    ASSERT_EQ(run.status, 0) << run.err;

    const std::map<uint64_t, Memory> memory = memory_at(frames, cycle_frames);
    const std::map<std::string, std::string> goldens = golden_hashes();
    ASSERT_EQ(goldens.size(), 362u);
    for (const uint64_t k : frames) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const Memory& m = memory.at(k);
        const std::string n = std::to_string(k);
        media::IndexedImage frame;
        ASSERT_NO_FATAL_FAILURE(read_picture(folder / ("f" + n + ".png"), 200, m.dac, frame));
        EXPECT_EQ(media::sha256_hex(frame.pixels.data(), model::frame_pixels), goldens.at(n));

        media::IndexedImage image;
        ASSERT_NO_FATAL_FAILURE(read_picture(folder / ("v" + n + ".png"), 400, m.dac, image));

        // Page 0x0000 above page 0x4000, each in screen layout.
        for (int y = 0; y < 400; ++y) {
            const uint16_t page = y < 200 ? 0x0000 : 0x4000;
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(image.pixels[320 * y + x],
                          testing_support::page_pixel(m.vram.data(), page, x, y % 200))
                    << "x " << x << " y " << y;
            }
        }

        // The shown half is the displayed frame; the other half the frame before it.
        ASSERT_TRUE(m.start == 0x0000 || m.start == 0x4000) << m.start;
        const uint8_t* shown = image.pixels.data() + (m.start == 0x0000 ? 0 : model::frame_pixels);
        const uint8_t* other = image.pixels.data() + (m.start == 0x0000 ? model::frame_pixels : 0);
        EXPECT_EQ(media::sha256_hex(shown, model::frame_pixels), goldens.at(std::to_string(k)));
        EXPECT_EQ(media::sha256_hex(other, model::frame_pixels), goldens.at(std::to_string(k - 1)));
    }
}
