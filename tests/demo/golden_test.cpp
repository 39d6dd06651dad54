// Frame goldens: the sha256 of every displayed frame of one whole cycle (frames 0 to 360) and of
// the palette, against tests/data/frames.sha256. tests/data/frames.png holds the same frames
// stacked, to show what was expected: a mismatch writes expected | actual | difference as a PNG.
// UPDATE_GOLDENS=1 rewrites both files from the current build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "media/png_file.hpp"
#include "media/rgba.hpp"
#include "support/data.hpp"

namespace {

using headless::cycle_frames;
using headless::cycle_passes;
const std::string hashes_path = std::string(TEST_DATA_DIR) + "/frames.sha256";
const std::string stack_path = std::string(TEST_DATA_DIR) + "/frames.png";

// Rewrites both golden files from one run. A failed ASSERT_TRUE here returns only from update, so
// the calling test still goes on to its comparisons.
void update(const std::vector<media::Picture>& frames)
{
    std::ofstream out(hashes_path);
    // Each line is a key, a space and a hash. The key is "palette" or the decimal frame number,
    // the same strings the test later passes to hashes.at.
    out << "palette " << media::palette_hash(frames.back()) << "\n";
    media::Picture stack;
    // The stacked PNG holds one palette for all frames, taken from the last one.
    stack.dac = frames.back().dac;
    stack.height = model::screen_height * static_cast<int>(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        out << k << " " << media::pixels_hash(frames[k]) << "\n";
        stack.pixels.insert(stack.pixels.end(), frames[k].pixels.begin(), frames[k].pixels.end());
    }
    std::string error;
    ASSERT_TRUE(media::write_png(stack_path, stack, error)) << error;
}

// expected | actual | difference (differing pixels white, the rest a dim copy of the actual).
void write_mismatch(std::size_t k, const media::Picture& actual, const media::IndexedImage* stack)
{
    const int w = model::screen_width;
    const int h = model::screen_height;
    // Zero-filled, so the expected panel stays black when there is no stack to read it from.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(3 * w) * h * 3, 0);
    // Panels sit side by side in rows 3 * w pixels wide. With w = 320, panel 1, x 5, y 2 lands on
    // pixel 2 * 960 + 320 + 5 = 2245, byte 6735.
    auto put = [&](int panel, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const std::size_t at = (static_cast<std::size_t>(y) * 3 * w + panel * w + x) * 3;
        rgb[at] = r;
        rgb[at + 1] = g;
        rgb[at + 2] = b;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t a = actual.pixels[static_cast<std::size_t>(y) * w + x];
            const model::DacEntry d = actual.dac[a];
            const uint8_t ar = rgba::widen6(d.r), ag = rgba::widen6(d.g), ab = rgba::widen6(d.b);
            put(1, x, y, ar, ag, ab);
            // With no stack every pixel counts as differing and the right panel comes out all
            // white.
            bool differs = stack == nullptr;
            if (stack != nullptr) {
                // Frame k starts at row k * h of the stack: with h = 200, row 10 of frame 2 is row
                // 410.
                const std::size_t at = (k * h + static_cast<std::size_t>(y)) * w + x;
                const uint8_t e = stack->pixels[at];
                put(0, x, y, stack->palette[3 * e], stack->palette[3 * e + 1],
                    stack->palette[3 * e + 2]);
                // Palette indices are compared, not colours, so two indices that look alike still
                // count as different.
                differs = e != a;
            }
            if (differs) {
                put(2, x, y, 255, 255, 255);
            } else {
                // A quarter of an 8-bit level is at most 63, so the white pixels stand out.
                put(2, x, y, ar / 4, ag / 4, ab / 4);
            }
        }
    }
    // The frame number in the name keeps several mismatches of one run from overwriting each
    // other.
    const std::string path = "golden-mismatch-" + std::to_string(k) + ".png";
    std::string error;
    if (media::write_rgb_png(path, 3 * w, h, rgb, error)) {
        ADD_FAILURE() << "frame " << k << " differs from its golden; see " << path
                      << " (expected | actual | difference)";
    } else {
        ADD_FAILURE() << "frame " << k << " differs from its golden; " << error;
    }
}

}  // namespace

TEST(Goldens, EveryFrameOfTheCycleAndThePalette)
{
    const std::vector<media::Picture> frames = headless::run_keeping();
    ASSERT_EQ(frames.size(), cycle_frames);
    // Only the variable's presence counts, so UPDATE_GOLDENS=0 also rewrites the files. The
    // comparisons below then run against what was just written.
    if (std::getenv("UPDATE_GOLDENS") != nullptr) {
        update(frames);
    }
    const std::map<std::string, std::string> hashes = testing_support::golden_hashes();
    // One hash for each of the 361 frames, and one more for the palette.
    ASSERT_EQ(hashes.size(), cycle_frames + 1) << "missing or short " << hashes_path;

    media::IndexedImage stack;
    std::string error;
    const bool have_stack = media::read_indexed_png(stack_path, stack, error) &&
                            stack.width == model::screen_width &&
                            stack.height == model::screen_height * static_cast<int>(cycle_frames);
    // Not fatal: the hashes can be compared without the stack, which only supplies the expected
    // panel and the check at the end of the loop.
    EXPECT_TRUE(have_stack) << "cannot use " << stack_path << ": " << error;

    EXPECT_EQ(media::palette_hash(frames[0]), hashes.at("palette"));
    int mismatches = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::string& want = hashes.at(std::to_string(k));
        // The counter moves only when the hashes differ. The first five mismatches get a picture;
        // later ones show up only in the final count.
        if (media::pixels_hash(frames[k]) != want && mismatches++ < 5) {
            write_mismatch(k, frames[k], have_stack ? &stack : nullptr);
        }
        if (have_stack) {
            // The stacked pictures must be the ones the hashes name.
            const uint8_t* at = stack.pixels.data() + k * model::frame_pixels;
            EXPECT_EQ(media::sha256_hex(at, model::frame_pixels), want)
                << stack_path << " is out of step with " << hashes_path << " at frame " << k;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The animation is periodic: the angles repeat after 360 passes.
static_assert(cycle_passes == 360 && cycle_frames == 361);

TEST(Goldens, CycleRepeatsAfter360Frames)
{
    std::vector<std::string> hashes;
    // One leading frame and two full cycles, 721 frames in all.
    headless::Script script = headless::stop_after(1 + 2 * 360);
    // Each frame is hashed as it is delivered, so no pictures pile up over the two cycles.
    script.on_frame = [&](const model::Frame& f) {
        hashes.push_back(media::sha256_hex(f.pixels(), model::frame_pixels));
    };
    headless::run(script);
    ASSERT_EQ(hashes.size(), 721u);
    // Starts at 1 because frame 0 is the black page shown before any pass is finished. The last
    // pair compared is 360 and 720.
    for (std::size_t k = 1; k + 360 < hashes.size(); ++k) {
        EXPECT_EQ(hashes[k], hashes[k + 360]) << k;
    }
    // 180 passes apart, ang_x and ang_z have made a full turn at 2 degrees a pass, so only ang_y,
    // at 180, can make the pictures differ.
    EXPECT_NE(hashes[1], hashes[181]);  // ang_y has only gone half way round
}
