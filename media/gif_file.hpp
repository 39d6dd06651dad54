// Looping animated GIFs of frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/picture.hpp"

namespace media {

// A looping animated GIF of the pictures, each shown for the given number of dot clocks (the
// delays are rounded on the accumulated time, so the whole plays at the true speed). Only the
// rectangle that changed is stored for each picture after the first. On failure returns false
// with the reason in `error`.
bool encode_gif(const std::vector<Picture>& pictures, uint64_t dots_per_picture,
                std::vector<uint8_t>& bytes, std::string& error);

// The same GIF written as the pictures come, in memory that does not grow with their number:
// it holds the first picture's palette and the last picture only.
class GifStream {
public:
    // Takes the bytes as they are made; false when they cannot be written.
    using Write = std::function<bool(const uint8_t* data, std::size_t size)>;

    GifStream(Write write, uint64_t dots_per_picture);
    GifStream(const GifStream&) = delete;
    GifStream& operator=(const GifStream&) = delete;
    ~GifStream();

    // Writes one picture. On failure returns false with the reason in `error` (after a failed
    // write, the writer's own reason is the better one).
    bool add(const Picture& picture, std::string& error);
    // Ends the file; false with the reason when no picture came or a write failed.
    bool finish(std::string& error);

private:
    bool begin(const Picture& first, std::string& error);

    Write write_;
    uint64_t dots_per_picture_;
    void* gif_ = nullptr;  // giflib's GifFileType
    uint64_t count_ = 0;
    uint64_t shown_cs_ = 0;  // centiseconds of delay written so far
    Picture previous_;
    std::array<model::DacEntry, 256> first_dac_{};
};

}  // namespace media
