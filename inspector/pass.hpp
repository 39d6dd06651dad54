// A pass (the machine operations between two displayed frames) read from its recording: its
// counts, its spans, its operations as a program, and the store step that replays it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"

namespace inspector {

// What one pass did, from its recorded operations.
struct PortCount {
    std::string name;  // register written ("Sequencer Map Mask", "CRTC Start Address High")
    uint32_t count;
};
struct PassStats {
    std::vector<PortCount> port_writes;  // by register, in the order first written
    uint32_t port_reads = 0;             // all 8-bit inputs (mostly Input Status 1 polls)
    uint32_t byte_stores = 0;
    uint32_t word_stores = 0;
    uint32_t block_fills = 0;          // byte and word fills
    uint32_t bytes_written = 0;        // window bytes, each counted once (a word is two)
    uint32_t plane_bytes_written = 0;  // bytes times the planes the Map Mask enabled
    uint32_t spans = 0;
};

// A span: one setting of the Map Mask and the stores that follow it until the next Map Mask
// write. Stores before the pass's first Map Mask write form a span of their own; a Map Mask
// write with no store after it is none. A run of one colour along a row, filled as unchained
// code fills it, shows as up to three spans: the partly covered byte position at each end and
// the whole ones between, all four planes at once.
struct Span {
    uint32_t begin;    // index of the operation that opened it (its Map Mask write, or its
                       // first store) in Pass::events
    uint32_t end;      // index after its last store
    uint8_t map_mask;  // planes its stores reached
    uint16_t first;    // window offset of its first store
    uint16_t last;     // and of the last byte it stored
    uint32_t bytes;    // window bytes its stores wrote, counted with repeats
    uint32_t colours;  // different byte values among them
    uint8_t low;       // the smallest of them
    uint8_t high;      // and the largest
};
// "Map Mask 0Fh (planes 0 to 3): 16,000 bytes from A000:4000 (4000) to A000:7E7F, 50 colours
// from 128 to 177".
std::string describe(const Span& span);

struct Pass {
    bool complete = false;     // recorded from one displayed frame to the next
    uint64_t begin_frame = 0;  // displayed frame (as the host numbers them) at its start: the
                               // pass of that number, whose page the next frame shows
    uint64_t end_frame = 0;    // the frame that ended it
    uint64_t begin_time = 0;   // model time of the retrace that began it
    uint64_t end_time = 0;     // and of the one that ended it
    bool drew = false;         // it stored or set the Map Mask at all
    uint64_t draw_begin = 0;   // host clock at its first store or Map Mask write
    uint64_t draw_end = 0;     // host clock at the first other operation after its last one
    uint64_t clock_step = 1;   // the coarsest step of the host's clock while it drew (0: it ran
                               // on a virtual clock)
    bool replayable = false;   // no mode set in it: its stores replay onto its start copy
    int page = -1;             // the page its first store went to (0, 1 or -1)
    std::vector<model::Event> events;
    std::vector<Span> spans;
    PassStats stats;
    std::vector<uint8_t> vram_before;  // video memory as it stood at the pass's start
};

// The register indices selected on the sequencer and CRTC index ports (-1: not known), so that
// an 8-bit write to a data port can be named.
struct Selected {
    int seq = -1;
    int crtc = -1;
    int gc = -1;
};
// Follows an out8 or out16 event's selections.
void follow(const model::Event& event, Selected& selected);
// Whether an event stores, or sets the Map Mask (with the sequencer index `seq_selected`).
bool is_store(model::Event::Kind kind);
bool is_map_mask_write(const model::Event& event, int seq_selected);

// Counts of a list of operations, starting from the selections `selected`, which it leaves as
// the operations left them.
PassStats count(const std::vector<model::Event>& events, Selected& selected);
std::vector<Span> find_spans(const std::vector<model::Event>& events, Selected selected);

// One operation of a pass as a DOS programmer writes it ("out 3C4h, 0F02h", "fill A000:4000,
// 160 words of 8080h (320 bytes), planes 0Fh"), with a comment in words, and the span whose
// group it belongs to: 1 to the number of spans for the span it opened or stored in, 0 before
// the first span, the number of spans + 1 after the last.
struct Line {
    std::string code;
    std::string comment;
    uint32_t span;
};
// Lines `from` to `from + count` of the pass (clamped to its operations).
std::vector<Line> program(const Pass& pass, Selected selected, uint32_t from = 0,
                          uint32_t count = UINT32_MAX);

// Window bytes a store or fill event stores, counting repeats (0 for any other event).
uint32_t store_bytes(const model::Event& event);

// Applies one store or fill event to `vram` as the model decoded it when it ran: each byte where
// model::store_reach put it (the event's store mode and Map Mask), stored by the model's own
// step, model::store_byte_at. Other events change nothing.
void apply(const model::Event& event, uint8_t* vram);

}  // namespace inspector
