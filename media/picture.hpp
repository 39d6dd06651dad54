// A displayed frame, or both pages of video memory, kept after the model's callback returned.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/headless/headless.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"

namespace frame_io {

// A displayed frame kept after the model's callback returned: the headless host's record.
using headless::keep;
using headless::Picture;

// Both pages of video memory as they stand at a frame's retrace, stacked in one 320x400 picture:
// page 0x0000 in rows 0 to 199 above page 0x4000 in rows 200 to 399, each in screen layout
// (pixel x, y of page P is plane x % 4 at byte position P + 80 y + x / 4), with the frame's
// palette. The pages are those of machine/vga_ports.hpp.
Picture keep_pages(const model::Frame& frame);

}  // namespace frame_io
