// The two time figures of a pass and their words.
#include "inspector/timing.hpp"

#include "inspector/format.hpp"

namespace inspector {

// Works out when a pass drew within the frame and turns the result into a sentence. One function
// measures the pass on the host's clock, another computes its cost on the real PC from the
// dos_passes() table, and both return a TimeFigure whose reason says how to read it. time_words
// picks its sentence by that reason and does not test shown, so a new reason needs its own case
// there or it gets the real PC's sentence.
TimeFigure host_time(const Pass& pass)
{
    TimeFigure f;
    // The default figure already means no_pass with shown false, so an unfinished pass returns it
    // untouched.
    if (!pass.complete) {
        return f;
    }
    if (!pass.drew) {
        f.reason = TimeReason::drew_nothing;
        return f;
    }
    if (pass.clock_step == 0) {
        f.reason = TimeReason::virtual_clock;
        return f;
    }
    if (pass.clock_step > finest_step_needed) {
        f.reason = TimeReason::coarse_clock;
        f.clock_step = pass.clock_step;
        return f;
    }
    f.reason = TimeReason::timed;
    f.shown = true;
    // Only the start is reduced to a place in the frame. The length stays whole, so a pass that
    // ran over several frames reports more than one frame.
    f.begin = pass.draw_begin % model::dots_per_frame;
    f.length = pass.draw_end - pass.draw_begin;
    return f;
}

TimeFigure dos_time(uint64_t pass)
{
    const DosPasses& table = dos_passes();
    TimeFigure f;
    // An empty table returns the default figure, which also keeps the modulo below from dividing
    // by zero.
    if (table.count == 0) {
        return f;
    }
    f.cycle_pass = static_cast<uint32_t>(pass % table.count);
    const DosPass& p = table.passes[f.cycle_pass];
    // Cycles over cycles_per_ms are milliseconds, and the million makes them nanoseconds: 6000
    // cycles at 3000 per ms give 2,000,000 ns. Multiplying first keeps the fraction, and the
    // product needs 64 bits from 4295 cycles on.
    const uint64_t ns = uint64_t{p.cycles} * 1'000'000 / table.cycles_per_ms +
                        uint64_t{p.port_writes} * table.port_write_ns;
    f.shown = true;
    // A pass starts when the retrace it waited for ends.
    f.begin = (model::retrace_start_dot + model::retrace_dots) % model::dots_per_frame;
    // Adding half the divisor rounds to the nearest dot clock instead of down.
    f.length = (ns * model::dot_clock_hz + 500'000'000) / 1'000'000'000;
    f.reason = f.length <= model::dots_per_frame ? TimeReason::fits : TimeReason::late;
    f.cycles = p.cycles;
    f.port_writes = p.port_writes;
    return f;
}

std::string time_words(const TimeFigure& f, const ClockWords& host)
{
    const std::string frame = milliseconds(model::dots_per_frame, 2) + " ms frame";
    switch (f.reason) {
        case TimeReason::no_pass:
            return "";
        case TimeReason::drew_nothing:
            return "The last pass drew nothing.";
        case TimeReason::virtual_clock:
            return "This pass ran on " + std::string(host.virtual_clock) +
                   ", which stands still while the machine draws, so it has no time to show: " +
                   host.real_time + " to time a pass " + host.place + ".";
        case TimeReason::coarse_clock: {
            const std::string fine = host.fine_clock;
            return capitalised(host.clock) + " moves in steps of " + microseconds(f.clock_step) +
                   " \xC2\xB5s here, too coarse to time a pass (that needs " +
                   microseconds(finest_step_needed) +
                   " \xC2\xB5s or finer), so no figure is shown." + (fine.empty() ? "" : " ") +
                   fine;
        }
        case TimeReason::timed:
            return capitalised(host.place) + ", on the model's clock: the pass drew for " +
                   milliseconds(f.length, 2) + " ms of the " + frame + " (" +
                   percent(f.length, model::dots_per_frame) + "), from line " +
                   decimal(f.begin / model::dots_per_line) + ".";
        case TimeReason::fits:
        case TimeReason::late:
        default: {
            const DosPasses& table = dos_passes();
            return "On a PC at DOSBox's default " + grouped(table.cycles_per_ms) +
                   " cycles: " + milliseconds(f.length, 1) + " ms of the " + frame + " (pass " +
                   decimal(f.cycle_pass) + " of the " + decimal(table.count) +
                   "-pass cycle: " + grouped(f.cycles) + " cycles, " + grouped(f.port_writes) +
                   " port writes). " +
                   (f.reason == TimeReason::fits
                        ? "It fits in one frame."
                        : "It does not fit in one frame: its page is shown a frame late.");
        }
    }
}

}  // namespace inspector
