// Files made from displayed frames, in one include for the tools and tests that use them all:
// kept pictures, their hashes, PNG and GIF files, each written through output_file.
#pragma once

#include "tools/frame_hash.hpp"
#include "tools/gif_file.hpp"
#include "tools/output_file.hpp"
#include "tools/picture.hpp"
#include "tools/png_file.hpp"
