// The inspector: what a host shows of the software PC beside the demo's picture. Both pages of
// video memory, their planes, the palette, the adapter's registers in words, and a recording of
// the last pass (the machine operations between two displayed frames): its operations as a
// program, its spans, its time within the frame on the host's clock, what it costs DEMO.COM on a
// real PC, and a replay of it one span at a time.
//
// Everything here reads the model's host-facing interface (machine/model/pc.hpp) and decodes with
// the model's own decodes; nothing knows the demo. Closed, an inspector sets no trace and costs
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"

namespace inspector {

inline constexpr uint32_t page_positions = page_bytes;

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

// Numbers as the panel writes them (std::to_string would bring the whole printf into the .wasm):
// decimal digits, with thousands separated ("16,000"), upper-case hexadecimal digits, and a
// window offset as a DOS programmer writes it beside the plain one ("A000:1F17").
std::string decimal(uint64_t value);
std::string grouped(uint64_t value);
std::string hex(unsigned value, int digits);
std::string far_address(uint16_t offset);

// The index of the page (0 or 1) that holds byte position `position`, or -1 for neither.
int page_of(uint16_t position);

// Whether the machine shows graphics or text, as the display decodes its registers.
bool in_graphics_mode();

// One register as the panel lists it.
struct Register {
    std::string name;     // "Map Mask"
    std::string where;    // "3C4h index 02h"
    unsigned value;       // 8 bits, or 16 for the start address
    int digits;           // hexadecimal digits to show it with
    std::string bits;     // the bits that matter, named: "chain-4 0, odd/even off 1"
    std::string meaning;  // one sentence
    bool decoded;         // the model acts on it (else it holds the value only)
};
// Miscellaneous Output; the sequencer's Clocking Mode, Map Mask and Memory Mode; the CRT
// controller's Maximum Scan Line, Offset, Underline Location, Mode Control and Start Address
// (as written, and as latched at the last retrace); the graphics controller's Mode,
// Miscellaneous and Bit Mask; the attribute controller's Mode Control: read from the model now.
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

// The host's clock as the inspector reads it.
struct Clock {
    std::function<uint64_t()> now;  // model time in dot clocks
    // The smallest step in which now() advances while the machine runs, in dot clocks; 0 when it
    // stands still then (a virtual clock that jumps only to the ends of waits).
    std::function<uint64_t()> step = [] { return uint64_t{1}; };
};
// A pass's drawing is timed only on a clock at least this fine.
inline constexpr uint64_t finest_step_needed = model::dot_clock_hz * 20 / 1'000'000;  // 20 us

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

// Applies one store or fill event to `vram` as the model decoded it when it ran (its store mode
// and Map Mask, through model::store_reach). Other events change nothing.
void apply(const model::Event& event, uint8_t* vram);

// The pass's time as two figures with a bar each.
struct TimeFigure {
    bool shown = false;   // else `words` says why there is no figure
    uint64_t begin = 0;   // within the frame, in dot clocks from its start
    uint64_t length = 0;  // in dot clocks (for the real PC: its time at that speed)
    std::string words;
};
// When in the frame the pass drew on this host's clock (the browser's time).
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

    // The last complete pass; Pass::complete is false before one was recorded.
    const Pass& last_pass() const { return last_; }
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
    Pass last_;
    bool recording_ = false;   // current_ began at a frame
    bool in_drawing_ = false;  // the last operation stored or set the Map Mask
    Selected live_;            // index port selections now, as far as the trace saw
    Selected selected_;        // and at current_'s start
    Selected last_selected_;   // and at last_'s
    std::vector<uint8_t> replay_vram_;
    uint32_t replayed_ = 0;
    bool replay_valid_ = false;
};

}  // namespace inspector
