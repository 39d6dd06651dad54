// The inspector: what a host shows of the software PC beside the demo's picture. Both pages of
// video memory, their planes, the palette, the display registers in words, and a recording of
// the last pass (the machine operations between two displayed frames) with its statistics, its
// place in the frame's time and a replay of it one span at a time.
//
// Everything here reads the model's host-facing interface (machine/model/pc.hpp); nothing knows
// the demo. Closed, an inspector sets no trace and costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"

namespace inspector {

// The two pages of the unchained mode: 16,000 byte positions each, 0x4000 apart.
inline constexpr uint16_t page_offsets[2] = {0x0000, 0x4000};
inline constexpr int plane_count = 4;
inline constexpr int plane_width = model::screen_width / plane_count;  // byte positions a row
inline constexpr uint32_t page_positions = plane_width * model::screen_height;

// Where pixel (x, y) of the page at byte position `page` lives in the unchained layout: plane
// x mod 4, byte position page + 80y + x / 4 (wrapping within the 64 KiB window).
struct PixelPlace {
    uint16_t position;
    int plane;
};
PixelPlace place(uint16_t page, int x, int y);

// The 64,000 palette indices of the page at `page`, rows in screen order, read from `vram`
// (the model's layout: byte position p, plane k at index 4p + k).
void page_picture(const uint8_t* vram, uint16_t page, uint8_t* out);

// Plane `plane` of that page as an 80x200 picture: byte (c, y) is the byte at position
// page + 80y + c, which holds pixel x = 4c + plane of row y.
void plane_picture(const uint8_t* vram, uint16_t page, int plane, uint8_t* out);

// Decimal digits of `value` (std::to_string would bring the whole printf into the .wasm).
std::string decimal(uint64_t value);

// The index of the page (0 or 1) that holds byte position `position`, or -1 for neither.
int page_of(uint16_t position);

// One display register as the panel lists it.
struct Register {
    std::string name;     // "Map Mask"
    std::string where;    // "3C4 index 02"
    unsigned value;       // 8 bits, or 16 for the start address
    std::string meaning;  // in words, from the bits
};
// Sequencer Map Mask and Memory Mode, CRTC Underline Location, Mode Control, Offset, Start
// Address (High and Low as one value, and the address latched at the last retrace), DAC write
// index: read from the model now.
std::vector<Register> registers();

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
    uint32_t end;        // index after its last event in Pass::events
    uint8_t map_mask;    // planes its stores reached
    uint16_t first;      // byte position of its first store
    uint32_t positions;  // byte positions its stores covered, counted with repeats
    uint8_t value;       // the first store's byte
};

struct Pass {
    bool complete = false;     // recorded from one displayed frame to the next
    uint64_t begin_frame = 0;  // displayed frame (as the host numbers them) at its start
    uint64_t end_frame = 0;    // the frame that ended it
    uint64_t begin_time = 0;   // model time of the retrace that began it
    uint64_t end_time = 0;     // and of the one that ended it
    bool drew = false;         // it stored or set the Map Mask at all
    uint64_t draw_begin = 0;   // host clock at its first store or Map Mask write
    uint64_t draw_end = 0;     // host clock at the first other operation after its last one
    bool replayable = false;   // stores decoded as the planar mode does, no mode set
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
};
// Counts of a list of operations, starting from the selections `selected`, which it leaves as
// the operations left them.
PassStats count(const std::vector<model::Event>& events, Selected& selected);
std::vector<Span> find_spans(const std::vector<model::Event>& events, Selected selected);

// Applies one store or fill event to `vram` as the planar (unchained) mode decodes it: each byte
// reaches the planes of the event's Map Mask at its byte position. Other events change nothing.
void apply(const model::Event& event, uint8_t* vram);

class Inspector final : public model::Trace {
public:
    // `clock`: the host's model time in dot clocks, read when drawing begins and ends.
    explicit Inspector(std::function<uint64_t()> clock);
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

    // The last complete pass; Pass::complete is false before one was recorded.
    const Pass& last_pass() const { return last_; }

    // Video memory as it stood after the first `spans` spans of the last pass (0: at its start,
    // all of them: at its end), replayed onto its start copy. Empty when it is not replayable.
    const std::vector<uint8_t>& replay(uint32_t spans);
    uint32_t replayed_spans() const { return replayed_; }

private:
    void begin_pass(const model::Frame& frame, uint64_t displayed);
    void note_sequencer(const model::Event& event);
    void finish_pass(const model::Frame& frame, uint64_t displayed);

    std::function<uint64_t()> clock_;
    bool open_ = false;
    Pass current_;
    Pass last_;
    bool recording_ = false;   // current_ began at a frame
    bool in_drawing_ = false;  // the last operation stored or set the Map Mask
    Selected live_;            // index port selections now, as far as the trace saw
    Selected selected_;        // and at current_'s start
    bool planar_ = true;       // Memory Mode in force decodes stores as planar
    bool pass_planar_ = true;  // and did so throughout current_
    std::vector<uint8_t> replay_vram_;
    uint32_t replayed_ = 0;
    bool replay_valid_ = false;
};

}  // namespace inspector
