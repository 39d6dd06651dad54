// The page's names for its clock in the inspector's time figures: the browser's facts, kept with
// the web host rather than in the host-neutral core.
#pragma once

#include "inspector/timing.hpp"

namespace web {

inline constexpr inspector::ClockWords clock_words{
    "this browser's clock", "in this browser",
    "A page served cross-origin isolated, as scripts/web.sh serve does, gets a fine clock."};

}  // namespace web
