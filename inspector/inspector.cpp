// The inspector's recording: one pass at a time, from one displayed frame to the next, with
// the host's clock at its drawing, and its replay span by span onto a copy of memory.
#include "inspector/inspector.hpp"

#include <algorithm>
#include <utility>

#include "inspector/pictures.hpp"

namespace inspector {

Inspector::Inspector(Clock clock) : clock_(std::move(clock)) {}

// Closes first, so the model does not keep a pointer to a trace that is gone.
Inspector::~Inspector()
{
    close();
}

void Inspector::open()
{
    if (open_) {
        return;
    }
    open_ = true;
    recording_ = false;
    in_drawing_ = false;
    // Index writes made while closed were not seen, so the selections start again as unknown (-1).
    live_ = Selected{};
    model::set_trace(this);
}

void Inspector::restart()
{
    current_ = Pass{};
    last_ = Pass{};
    // A blank pass has nothing to work out, so it counts as read.
    last_read_ = true;
    recording_ = false;
    in_drawing_ = false;
    live_ = Selected{};
    end_replay();
}

void Inspector::close()
{
    // Without this test, closing an inspector that is not open would clear a trace set by
    // something else.
    if (!open_) {
        return;
    }
    model::set_trace(nullptr);
    open_ = false;
    recording_ = false;
    // What was recorded stays; nothing more is kept up to date.
}

// After the swap in finish_pass, current_ is an older pass with its buffers, so its recorded
// fields are reset by hand. Its spans, stats and page may be stale until last_pass() works them
// out again.
void Inspector::begin_pass(const model::Frame& frame, uint64_t displayed)
{
    current_.complete = false;
    current_.begin_frame = displayed;
    current_.begin_time = frame.time;
    current_.drew = false;
    current_.draw_begin = 0;
    current_.draw_end = 0;
    current_.clock_step = 1;
    current_.events.clear();
    current_.vram_before.assign(model::vram(), model::vram() + model::vram_bytes);
    selected_ = live_;
    in_drawing_ = false;
    recording_ = true;
}

// Zero sticks until the next pass begins: steps 5 and 7 leave 7, but 5, 0 and 7 leave 0.
void Inspector::note_clock()
{
    const uint64_t step = clock_.step();
    if (step == 0 || current_.clock_step == 0) {
        current_.clock_step = 0;
    } else {
        current_.clock_step = std::max(current_.clock_step, step);
    }
}

void Inspector::finish_pass(const model::Frame& frame, uint64_t displayed)
{
    // A pass can end in the middle of a run of stores; the frame then closes that run.
    if (in_drawing_) {
        current_.draw_end = clock_.now();
        note_clock();
        in_drawing_ = false;
    }
    current_.complete = true;
    current_.end_frame = displayed;
    current_.end_time = frame.time;
    std::swap(current_, last_);
    last_selected_ = selected_;
    last_read_ = false;
    end_replay();
}

const Pass& Inspector::last_pass() const
{
    if (!last_read_) {
        last_read_ = true;
        last_.spans = find_spans(last_.events, last_selected_);
        // count() advances the selections it is given; a copy keeps last_selected_ at the pass's
        // start, where program() needs it.
        Selected selected = last_selected_;
        last_.stats = count(last_.events, selected);
        last_.page = last_.spans.empty() ? -1 : page_of(last_.spans.front().first);
        last_.replayable =
            std::none_of(last_.events.begin(), last_.events.end(),
                         [](const model::Event& e) { return e.kind == model::Event::mode_set; });
    }
    return last_;
}

void Inspector::on_frame(const model::Frame& frame, uint64_t displayed)
{
    if (!open_) {
        return;
    }
    // The first frame after opening only begins a pass: what came before it was part of one.
    if (recording_) {
        finish_pass(frame, displayed);
    }
    begin_pass(frame, displayed);
}

void Inspector::on_event(const model::Event& e)
{
    // Followed before the recording test, so that selections made between opening and the first
    // frame are known when the first pass begins.
    if (e.kind == model::Event::out8 || e.kind == model::Event::out16) {
        follow(e, live_);
    }
    if (!recording_) {
        return;
    }
    const bool drawing = is_store(e.kind) || is_map_mask_write(e, live_.seq);
    // The clock is read only where drawing starts or stops. For store, in, store, in, draw_begin
    // is taken at the first store; draw_end is taken at both ins, and the later one stands.
    if (drawing && !in_drawing_) {
        if (!current_.drew) {
            current_.draw_begin = clock_.now();
            current_.drew = true;
        }
        note_clock();
        in_drawing_ = true;
    } else if (!drawing && in_drawing_) {
        current_.draw_end = clock_.now();
        note_clock();
        in_drawing_ = false;
    }
    current_.events.push_back(e);
}

const std::vector<uint8_t>& Inspector::replay(uint32_t spans)
{
    const Pass& last = last_pass();
    if (!last.complete || !last.replayable) {
        end_replay();
        return replay_vram_;
    }
    spans = std::min<uint32_t>(spans, static_cast<uint32_t>(last.spans.size()));
    // Going forward applies only the new spans: from 5 to 7, the operations from spans[4].end up
    // to spans[6].end. Going back cannot undo stores, so it starts again from vram_before.
    if (!replay_valid_ || spans < replayed_) {
        replay_vram_ = last.vram_before;
        replayed_ = 0;
        replay_valid_ = true;
    }
    const uint32_t from = replayed_ == 0 ? 0 : last.spans[replayed_ - 1].end;
    const uint32_t to = spans == 0 ? 0 : last.spans[spans - 1].end;
    for (uint32_t i = from; i < to; ++i) {
        apply(last.events[i], replay_vram_.data());
    }
    replayed_ = spans;
    return replay_vram_;
}

void Inspector::end_replay()
{
    replay_vram_.clear();
    replay_valid_ = false;
    replayed_ = 0;
}

int Inspector::drawn_page() const
{
    const Pass& last = last_pass();
    if (!last.complete || last.spans.empty()) {
        return -1;
    }
    if (replay_valid_) {
        const Span& span = last.spans[replayed_ == 0 ? 0 : replayed_ - 1];
        const int page = page_of(span.first);
        // A span that starts outside both pages falls back to the page of the pass's first span.
        return page >= 0 ? page : last.page;
    }
    return last.page;
}

}  // namespace inspector
