// The hashes that name frames: in demo-capture --hash and in the goldens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/picture.hpp"

namespace frame_io {

// Lower-case hex sha256 of the bytes.
std::string sha256_hex(const uint8_t* data, std::size_t size);
// sha256 of the 64,000 indices, and of the 768 palette bytes (6-bit levels, r g b per entry).
std::string pixels_hash(const Picture& picture);
std::string palette_hash(const Picture& picture);

}  // namespace frame_io
