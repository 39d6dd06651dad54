// The hashes that name frames: in demo-capture --hash and in the goldens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/picture.hpp"

namespace media {

// Lower-case hex sha256 of the bytes.
std::string sha256_hex(const uint8_t* data, std::size_t size);
// sha256 of the picture's palette indices, and of its 768 palette bytes (pack_dac).
std::string pixels_hash(const PictureView& picture);
std::string palette_hash(const PictureView& picture);

}  // namespace media
