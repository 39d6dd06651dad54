// demo-capture --vram read back: both pages of video memory at a displayed frame, in screen
// layout, with that frame's palette, checked against the model's memory decoded here by the plane
// formula and against the frame goldens (the shown page is frame K, the other still holds K - 1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "tools/frame_io.hpp"

namespace {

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

std::map<std::string, std::string> golden_hashes()
{
    std::map<std::string, std::string> hashes;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/frames.sha256");
    std::string key, hex;
    while (in >> key >> hex) {
        hashes[key] = hex;
    }
    return hashes;
}

uint8_t widened(uint8_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace

TEST(CaptureVram, BothPagesInScreenLayoutWithThePalette)
{
    char folder_template[] = "/tmp/capture-vram-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const std::vector<uint64_t> frames = {1, 2, 37, 360};
    std::string command = std::string(DEMO_CAPTURE) + " --frames 361";
    for (const uint64_t k : frames) {
        command +=
            " --vram " + std::to_string(k) + " " + folder + "/v" + std::to_string(k) + ".png";
    }
    command += " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::map<uint64_t, Memory> memory = memory_at(frames, 361);
    const std::map<std::string, std::string> goldens = golden_hashes();
    ASSERT_EQ(goldens.size(), 362u);
    for (const uint64_t k : frames) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const std::string path = folder + "/v" + std::to_string(k) + ".png";
        frame_io::IndexedImage image;
        std::string error;
        ASSERT_TRUE(frame_io::read_indexed_png(path, image, error)) << error;
        std::remove(path.c_str());
        ASSERT_EQ(image.width, 320);
        ASSERT_EQ(image.height, 400);
        const Memory& m = memory.at(k);

        ASSERT_EQ(image.palette_size, 256);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(image.palette[3 * i], widened(m.dac[i].r)) << "entry " << i;
            ASSERT_EQ(image.palette[3 * i + 1], widened(m.dac[i].g)) << "entry " << i;
            ASSERT_EQ(image.palette[3 * i + 2], widened(m.dac[i].b)) << "entry " << i;
        }

        // Page 0x0000 above page 0x4000; pixel x of a row is plane x % 4 of byte x / 4.
        for (int y = 0; y < 400; ++y) {
            const unsigned page = y < 200 ? 0x0000 : 0x4000;
            for (int x = 0; x < 320; ++x) {
                const unsigned byte = page + 80 * (y % 200) + x / 4;
                ASSERT_EQ(image.pixels[320 * y + x], m.vram[4 * byte + x % 4])
                    << "x " << x << " y " << y;
            }
        }

        // The shown half is the displayed frame; the other half the frame before it.
        ASSERT_TRUE(m.start == 0x0000 || m.start == 0x4000) << m.start;
        const uint8_t* shown = image.pixels.data() + (m.start == 0x0000 ? 0 : 64000);
        const uint8_t* other = image.pixels.data() + (m.start == 0x0000 ? 64000 : 0);
        EXPECT_EQ(frame_io::sha256_hex(shown, 64000), goldens.at(std::to_string(k)));
        EXPECT_EQ(frame_io::sha256_hex(other, 64000), goldens.at(std::to_string(k - 1)));
    }
    rmdir(folder.c_str());
}
