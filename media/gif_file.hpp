// Looping animated GIFs of frames.
#pragma once

#include <cstdint>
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

}  // namespace media
