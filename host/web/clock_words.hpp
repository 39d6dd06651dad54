// The page's names for its clock in the inspector's time figures: the browser's facts, kept with
// the web host rather than in the host-neutral core.
#pragma once

#include "inspector/timing.hpp"

namespace web {

inline constexpr inspector::ClockWords clock_words{
    "this browser's clock", "in this browser", "the virtual clock of a step or a run to a frame",
    "run at full or slow speed",
    "A page served cross-origin isolated, as scripts/web.sh serve does, gets a fine clock."};

}  // namespace web
