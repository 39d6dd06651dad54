// The pass's time within the frame: on the host's clock, and what the same pass costs DEMO.COM
// on a real PC. Each figure comes with its reason (why it is shown, or why there is none); the
// words are made from that apart, with the host's name for its clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "inspector/pass.hpp"
#include "machine/model/pc.hpp"

namespace inspector {

// The host's clock as the inspector reads it.
struct Clock {
    std::function<uint64_t()> now;  // model time in dot clocks
    // The smallest step in which now() advances while the machine runs, in dot clocks; 0 when it
    // stands still then (a virtual clock that jumps only to the ends of waits).
    std::function<uint64_t()> step = [] { return uint64_t{1}; };
};
// A pass's drawing is timed only on a clock at least this fine.
inline constexpr uint64_t finest_step_needed = model::dot_clock_hz * 20 / 1'000'000;  // 20 us

// Why a time figure is shown, or why not.
enum class TimeReason : uint8_t {
    no_pass,        // no whole pass recorded yet
    drew_nothing,   // the pass neither stored nor set the Map Mask
    virtual_clock,  // it ran on a virtual clock, which stands still while the machine draws
    coarse_clock,   // the host's clock moved in steps coarser than finest_step_needed
    timed,          // on the host's clock
    fits,           // on the real PC, within one frame
    late,           // on the real PC, longer than a frame: its page is shown a frame late
};

// The pass's time as two figures with a bar each.
struct TimeFigure {
    TimeReason reason = TimeReason::no_pass;
    bool shown = false;       // begin and length hold a figure (timed, fits, late)
    uint64_t begin = 0;       // within the frame, in dot clocks from its start
    uint64_t length = 0;      // in dot clocks (for the real PC: its time at that speed)
    uint64_t clock_step = 0;  // coarse_clock: the host clock's step, in dot clocks
    // The real PC's figure: the pass within the demo's cycle, and DEMO.COM's count for it.
    uint32_t cycle_pass = 0;
    uint32_t cycles = 0;
    uint32_t port_writes = 0;
};
// When in the frame the pass drew on this host's clock.
TimeFigure host_time(const Pass& pass);

// DEMO.COM's own count for one pass of the cycle (bench/dos_count.py), and the setting it is
// shown at.
struct DosPass {
    uint32_t cycles;  // DOSBox cycles: instructions and string repeats
    uint32_t instructions;
    uint32_t port_writes;
};
struct DosPasses {
    const DosPass* passes;
    uint32_t count;          // the demo's cycle of passes
    uint32_t cycles_per_ms;  // the DOSBox setting it is shown at
    uint32_t port_write_ns;  // what DOSBox charges a port write besides
};
const DosPasses& dos_passes();
// What pass `pass` (its displayed frame number) costs DEMO.COM at that setting.
TimeFigure dos_time(uint64_t pass);

// How a host names its clocks in the words of a figure: its real clock ("this browser's
// clock"), where it runs ("in this browser"), its virtual clock ("the virtual clock of a step or
// a run to a frame"), how to run on the real one instead ("run at full or slow speed"), and how
// to get a real clock fine enough (a sentence, or empty).
struct ClockWords {
    const char* clock;
    const char* place;
    const char* virtual_clock;
    const char* real_time;
    const char* fine_clock;
};
// A figure in words ("" for no_pass); the host's figure with the host's names for its clock.
std::string time_words(const TimeFigure& figure, const ClockWords& host);

}  // namespace inspector
