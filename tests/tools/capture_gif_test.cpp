// demo-capture --anim read back with giflib: the screen, the palette widened from the DAC, the
// endless loop, every second frame rebuilt from its changed rectangle and compared with the frame
// goldens, and delays that add up to the true time of the frames shown.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless.hpp"
#include "media/frame_hash.hpp"
#include "support/capture_tool.hpp"
#include "support/data.hpp"
#include "support/palette.hpp"
#include "support/temp_folder.hpp"

namespace {

using headless::cycle_frames;
using testing_support::golden_hashes;

// Runs the capture tool for a whole cycle, loads the GIF it wrote and replays it as a viewer
// would. The palette is checked against the DAC taken from a separate in-process run. The pictures
// are then painted in order onto one screen buffer that is kept between them, and the hash of that
// buffer is compared with the golden of the matching frame. Delays are summed along the way, so
// timing is judged by the running total as well as picture by picture.
struct GifCloser {
    GifFileType* gif;
    // Closes the file also when a failed ASSERT leaves the test early; a close error is dropped
    // because the checks are done by then.
    ~GifCloser()
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

}  // namespace

TEST(CaptureGif, EverySecondFrameWithItsPaletteAndTrueDelays)
{
    const testing_support::TempFolder folder;
    const std::string path = folder / "cycle.gif";
    const testing_support::CaptureRun run = testing_support::run_capture(
        {"--frames", std::to_string(cycle_frames), "--anim", path}, folder / "out", folder / "err");
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<model::DacEntry> dac;
    headless::Script script = headless::stop_after(1);
    // The entries are copied out because they are compared only after the run has ended.
    script.on_frame = [&](const model::Frame& f) { dac.assign(f.dac, f.dac + 256); };
    headless::run(script);
    const std::map<std::string, std::string> goldens = golden_hashes();

    int status = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &status);
    ASSERT_NE(gif, nullptr) << GifErrorString(status);
    const GifCloser closer{gif};
    // Loads the whole file into memory; the picture count and SavedImages used below are filled in
    // by this call.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);

    ASSERT_EQ(gif->SWidth, 320);
    ASSERT_EQ(gif->SHeight, 200);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        palette.insert(palette.end(), {c.Red, c.Green, c.Blue});
    }
    EXPECT_TRUE(testing_support::is_widened_palette(palette.data(), dac.data()));

    // Frames 1, 3, ..., 359: 180 pictures.
    ASSERT_EQ(gif->ImageCount, 180);
    bool loops = false;
    // Kept across pictures, since a picture brings only its own rectangle and the rest must still
    // show the earlier ones.
    std::vector<uint8_t> screen(model::frame_pixels, 0);
    long delay_cs = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 &&
                e + 1 < image.ExtensionBlockCount) {
                // The loop data is the block after the application name: a 1, then the repeat
                // count in two bytes, low byte first, where 0 means forever.
                const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
                loops = loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 &&
                        loop.Bytes[2] == 0;
            }
        }
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "picture " << i;
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        // A picture lasts about 2.854 cs, which a GIF cannot store, so delays mix 2 and 3. The
        // totals round to 3, 6, 9 and 11, giving delays 3, 3, 3, 2, and the error never builds up.
        EXPECT_TRUE(control.DelayTime == 2 || control.DelayTime == 3) << control.DelayTime;
        delay_cs += control.DelayTime;
        // The whole play time so far, rounded to centiseconds: 2 frames of 800 x 449 dots at
        // 25.175 MHz per picture.
        EXPECT_EQ(delay_cs,
                  (static_cast<long>(i + 1) * 2 * 800 * 449 * 100 + 12'587'500) / 25'175'000)
            << "picture " << i;

        const GifImageDesc& d = image.ImageDesc;
        // Must come before the copy, which would otherwise write outside the 320x200 buffer.
        ASSERT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= 320 &&
                    d.Top + d.Height <= 200);
        EXPECT_EQ(d.ColorMap, nullptr) << "the palette does not change";
        // The rectangle's rows are packed d.Width apart but the screen's are 320 apart, so they
        // are copied one by one.
        for (int y = 0; y < d.Height; ++y) {
            std::memcpy(&screen[(d.Top + y) * 320 + d.Left], image.RasterBits + y * d.Width,
                        d.Width);
        }
        // Hashes the full screen of palette indices, not just the rectangle, so a change missing
        // from it shows up too. Picture 0 is frame 1 and picture 179 is frame 359.
        EXPECT_EQ(media::sha256_hex(screen.data(), screen.size()),
                  goldens.at(std::to_string(2 * i + 1)))
            << "picture " << i << " is not frame " << 2 * i + 1;
    }
    EXPECT_TRUE(loops) << "no NETSCAPE2.0 loop-forever block";
}
