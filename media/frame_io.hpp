// Files made from displayed frames, in one include for the tools and tests that use them all:
// kept pictures, their hashes, PNG and GIF files, each written through output_file.
#pragma once

#include "media/frame_hash.hpp"
#include "media/gif_file.hpp"
#include "media/output_file.hpp"
#include "media/picture.hpp"
#include "media/png_file.hpp"
