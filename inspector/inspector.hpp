// The inspector: what a host shows of the software PC beside the demo's picture. Both pages of
// video memory, their planes, the palette, the adapter's registers in words, and a recording of
// the last pass (the machine operations between two displayed frames): its operations as a
// program, its spans, its time within the frame on the host's clock, what it costs DEMO.COM on a
// real PC, and a replay of it one span at a time.
//
// Everything here reads the model's host-facing interface (machine/model/pc.hpp) and decodes with
// the model's own decodes; nothing knows the demo. Closed, an inspector sets no trace and costs
// nothing. This header is the whole core: the parts have a header each.
#pragma once

#include <cstdint>
#include <vector>

#include "inspector/format.hpp"
#include "inspector/pass.hpp"
#include "inspector/pictures.hpp"
#include "inspector/registers.hpp"
#include "inspector/timing.hpp"
#include "machine/model/pc.hpp"

namespace inspector {

class Inspector final : public model::Trace {
public:
    explicit Inspector(Clock clock);
    ~Inspector() override;
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Opening sets the model's trace to this inspector; recording starts at the next frame.
    void open();
    void close();
    bool is_open() const { return open_; }
    // The machine was reset: what was recorded is forgotten, recording starts at the next frame.
    void restart();

    // The host calls this from its Host::on_frame while open, with its own number for the
    // frame (the count of displayed pages). It ends the pass being recorded.
    void on_frame(const model::Frame& frame, uint64_t displayed);

    void on_event(const model::Event& event) override;

    // The last complete pass; Pass::complete is false before one was recorded. Its spans,
    // counts, page and whether it replays are worked out from its operations at the first ask,
    // not at each frame: a host asks far less often than the machine shows frames.
    const Pass& last_pass() const;
    // Selections in force when it began, for program().
    Selected last_selected() const { return last_selected_; }

    // Video memory as it stood after the first `spans` spans of the last pass (0: at its start,
    // all of them: at its end), replayed onto its start copy. Empty when it is not replayable.
    const std::vector<uint8_t>& replay(uint32_t spans);
    uint32_t replayed_spans() const { return replayed_; }
    bool replaying() const { return replay_valid_; }
    // Stop replaying: the panel shows the machine's memory again.
    void end_replay();

    // The page (0 or 1) the planes should show: that of the span last replayed (of the first
    // span at span 0) while replaying, else the one the last pass drew; -1 when neither is known.
    int drawn_page() const;

private:
    void begin_pass(const model::Frame& frame, uint64_t displayed);
    void finish_pass(const model::Frame& frame, uint64_t displayed);
    void note_clock();

    Clock clock_;
    bool open_ = false;
    Pass current_;
    mutable Pass last_;
    mutable bool last_read_ = true;  // last_'s spans and counts are worked out
    bool recording_ = false;         // current_ began at a frame
    bool in_drawing_ = false;        // the last operation stored or set the Map Mask
    Selected live_;                  // index port selections now, as far as the trace saw
    Selected selected_;              // and at current_'s start
    Selected last_selected_;         // and at last_'s
    std::vector<uint8_t> replay_vram_;
    uint32_t replayed_ = 0;
    bool replay_valid_ = false;
};

}  // namespace inspector
