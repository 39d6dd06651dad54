// The inspector's core on the software PC: page and plane pictures against video memory and
// the displayed frames, the register table against the model's registers, the recording of a
// pass with its counts, spans and program against a plain recorder and DEMO.COM's own counts,
// its two time figures, and its replay span by span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "host/web/clock_words.hpp"
#include "inspector/format.hpp"
#include "inspector/inspected_run.hpp"
#include "inspector/inspector.hpp"
#include "machine/machine.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"
#include "support/virtual_host.hpp"

namespace {

constexpr uint16_t escape_key = bios_keys::escape;

// A time figure in words, as the web page shows it.
std::string words_of(const inspector::TimeFigure& f)
{
    return inspector::time_words(f, web::clock_words);
}

using testing_support::InspectedRun;

uint8_t vram_pixel(const uint8_t* vram, uint16_t page, int x, int y)
{
    // Unchained: plane x mod 4 of byte position page + 80y + x / 4.
    const uint32_t position = page + 80u * static_cast<uint32_t>(y) + static_cast<uint32_t>(x) / 4;
    return vram[4 * position + static_cast<uint32_t>(x % 4)];
}

std::vector<uint8_t> page_of_vram(const uint8_t* vram, uint16_t page)
{
    std::vector<uint8_t> out(model::frame_pixels);
    inspector::page_picture(vram, page, out.data());
    return out;
}

// The numbers as the panel writes them: one row a promise, the text worked out by hand (a
// millisecond is 25,175 dot clocks; a frame, 800 x 449 of them, 14.268 ms).
TEST(InspectorFormat, NumbersAreWrittenAsThePanelShowsThem)
{
    using namespace inspector;
    const std::pair<std::string, std::string> cases[] = {
        {decimal(0), "0"},
        {decimal(18'446'744'073'709'551'615u), "18446744073709551615"},
        {grouped(999), "999"},
        {grouped(1'000), "1,000"},
        {grouped(16'000), "16,000"},
        {grouped(1'234'567), "1,234,567"},
        {hex(0x3C4, 4), "03C4"},
        {hex(0xABCDE, 4), "BCDE"},  // the low digits
        {hex_h(0xA0, 2), "0A0h"},   // a leading letter gets a 0
        {hex_h(0x3C4, 3), "3C4h"},
        {hex_h(0x0F, 2), "0Fh"},
        {far_address(0x1F17), "A000:1F17"},
        {far_address(0), "A000:0000"},
        {planes_text(0x0F), "planes 0 to 3"},
        {planes_text(0x1F), "planes 0 to 3"},  // a Map Mask's high bits are no planes
        {planes_text(0x04), "plane 2"},
        {planes_text(0x0A), "planes 1, 3"},
        {planes_text(0x00), "no plane"},
        {planes_text(0x10), "no plane"},
        {milliseconds(25'175, 2), "1.00"},
        {milliseconds(359'200, 0), "14"},
        {milliseconds(359'200, 2), "14.27"},
        {milliseconds(359'200, 3), "14.268"},
        {milliseconds(252, 2), "0.01"},  // leading zeros of the fraction kept
        {milliseconds(2'517, 1), "0.1"},
        {microseconds(25'175), "1000"},
        {microseconds(359'200), "14268"},
        {microseconds(12), "0"},  // 0.48 us, rounded
        {microseconds(13), "1"},  // 0.52 us
        {percent(14, 1'000), "1.4 %"},
        {percent(1, 3), "33.3 %"},
        {percent(2, 3), "66.7 %"},
        {percent(1, 1), "100.0 %"},
        {percent(5, 0), "0.0 %"},  // of nothing
        {capitalised("this browser's clock"), "This browser's clock"},
        {capitalised("zebra"), "Zebra"},
        {capitalised("In this browser"), "In this browser"},
        {capitalised("3 ms"), "3 ms"},
        {capitalised(""), ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].first, cases[i].second) << "row " << i;
    }
}

TEST(InspectorPictures, PlaceFollowsTheUnchainedLayout)
{
    struct Case {
        uint16_t page;
        int x, y;
        uint16_t position;
        int plane;
    };
    const Case cases[] = {
        {0x0000, 0, 0, 0x0000, 0},  {0x0000, 1, 0, 0x0000, 1}, {0x0000, 4, 0, 0x0001, 0},
        {0x0000, 7, 1, 0x0051, 3},  {0x4000, 0, 0, 0x4000, 0}, {0x4000, 319, 199, 0x7E7F, 3},
        {0xFFF0, 64, 0, 0x0000, 0},  // wraps within the window
    };
    for (const Case& c : cases) {
        const inspector::PixelPlace p = inspector::place(c.page, c.x, c.y);
        EXPECT_EQ(p.position, c.position) << c.page << " " << c.x << "," << c.y;
        EXPECT_EQ(p.plane, c.plane) << c.page << " " << c.x << "," << c.y;
    }
    EXPECT_EQ(inspector::page_of(0x0000), 0);
    EXPECT_EQ(inspector::page_of(0x3E7F), 0);
    EXPECT_EQ(inspector::page_of(0x3E80), -1);  // between the pages
    EXPECT_EQ(inspector::page_of(0x4000), 1);
    EXPECT_EQ(inspector::page_of(0x7E7F), 1);
    EXPECT_EQ(inspector::page_of(0x7E80), -1);
}

// A pixel and a palette entry in the words the panel shows when they are pointed at: the
// pixel's colour, levels, plane and byte as stored through the machine interface.
TEST(InspectorPictures, PixelAndEntryInWords)
{
    testing_support::ModelFixture fixture;
    bios_set_mode(video_mode_320x200);
    port_out16(seq_index, static_cast<uint16_t>(0x0600 | seq_memory_mode));  // unchained
    port_out16(seq_index, map_mask_out(0x08));                               // plane 3
    vram_store8(0x4000 + 117 * 80 + 50, 140);  // x = 4 * 50 + 3 = 203, page 4000h
    port_out8(dac_write_index, 140);
    for (const uint8_t level : {40, 0, 21}) {
        port_out8(dac_data, level);
    }
    struct Case {
        int page, x, y;
        const char* words;
    };
    const Case cases[] = {
        {1, 203, 117,
         "x 203, y 117: colour 140 (red 40, green 0, blue 21), plane 3, byte A000:64C2 (64C2; row "
         "117, byte 50 of page 4000h)"},
        {0, 319, 199,
         "x 319, y 199: colour 0 (red 0, green 0, blue 0), plane 3, byte A000:3E7F (3E7F; row "
         "199, byte 79 of page 0000h)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inspector::pixel_words(model::vram(), model::dac(), c.page, c.x, c.y), c.words);
    }
    // Levels of 6 bits, and the colour they are shown as, red first.
    EXPECT_EQ(inspector::entry_words(140, model::dac()[140], {0xA2, 0x00, 0x55}),
              "entry 140 (8Ch): red 40, green 0, blue 21 of 63; shown as #A20055");
    EXPECT_EQ(inspector::entry_words(160, {63, 1, 0}, {0xFF, 0x04, 0x00}),
              "entry 160 (0A0h): red 63, green 1, blue 0 of 63; shown as #FF0400");
}

// At displayed frame K the shown page holds frame K's picture and the other page still holds
// frame K-1's; the planes are those pictures' columns x mod 4, and every pixel is the model's
// byte of the unchained layout.
TEST(InspectorPictures, PagesAndPlanesEqualVideoMemoryAndTheFrames)
{
    constexpr uint64_t frame_k = 37;
    InspectedRun run;
    std::vector<uint8_t> previous_frame;
    bool looked = false;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == frame_k) {
            const uint8_t* vram = model::vram();
            const uint16_t shown = frame.start_address;
            const auto hidden = static_cast<uint16_t>(shown ^ 0x4000);
            ASSERT_TRUE(shown == 0x0000 || shown == 0x4000);
            const std::vector<uint8_t> shown_page = page_of_vram(vram, shown);
            const std::vector<uint8_t> hidden_page = page_of_vram(vram, hidden);
            EXPECT_EQ(0, std::memcmp(shown_page.data(), frame.pixels(), model::frame_pixels));
            EXPECT_EQ(hidden_page, previous_frame);
            EXPECT_NE(shown_page, hidden_page);
            for (const uint16_t page : page_offsets) {
                const std::vector<uint8_t> picture = page_of_vram(vram, page);
                std::vector<uint8_t> plane(inspector::page_positions);
                for (int k = 0; k < 4; ++k) {
                    inspector::plane_picture(vram, page, k, plane.data());
                    for (int y = 0; y < 200; ++y) {
                        for (int c = 0; c < 80; ++c) {
                            const int x = 4 * c + k;
                            const uint8_t expected = vram_pixel(vram, page, x, y);
                            ASSERT_EQ(plane[80 * y + c], expected) << page << " " << x << "," << y;
                            ASSERT_EQ(picture[320 * y + x], expected)
                                << page << " " << x << "," << y;
                        }
                    }
                }
            }
            looked = true;
        }
        previous_frame.assign(frame.pixels(), frame.pixels() + model::frame_pixels);
    };
    run.run(frame_k + 1);
    EXPECT_TRUE(looked);
}

const inspector::Register* row(const std::vector<inspector::Register>& table, const char* name)
{
    for (const inspector::Register& r : table) {
        if (r.name == name) {
            return &r;
        }
    }
    return nullptr;
}

// At a known frame every row reads the model's register, with the values the BIOS mode set and
// the demo's changes leave (independent literals), bits and words that say what they do.
TEST(InspectorRegisters, TableReadsTheModelAtAKnownFrame)
{
    InspectedRun run;
    std::vector<inspector::Register> table;
    std::vector<unsigned> model_values;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == 5) {
            table = inspector::registers();
            model_values = {
                model::misc_output(),
                model::seq_reg(seq_clocking_mode),
                model::seq_reg(seq_map_mask),
                model::seq_reg(seq_memory_mode),
                model::crtc_reg(crtc_max_scan_line),
                model::crtc_reg(crtc_offset),
                model::crtc_reg(crtc_underline),
                model::crtc_reg(crtc_mode_control),
                static_cast<unsigned>(model::crtc_reg(crtc_start_high) << 8 |
                                      model::crtc_reg(crtc_start_low)),
                model::latched_start(),
                model::gc_reg(gc_mode),
                model::gc_reg(gc_misc),
                model::gc_reg(gc_bit_mask),
                model::attr_reg(attr_mode_control),
            };
        }
    };
    run.run(6);
    struct Row {
        const char* name;
        int value;  // -1: as the last span left it
        const char* bits;
        const char* words;
        bool decoded;
    };
    // Frame 5 shows the page drawn in pass 4 (0x0000); the next flip is written only after
    // pass 5 has been drawn.
    const Row rows[] = {
        {"Miscellaneous Output", 0x63, "colour ports 1", "400 lines", false},
        {"Clocking Mode", 0x01, "8-dot 1", "8 dots at the full dot clock, screen on", false},
        {"Map Mask", -1, "plane 0", "A store writes its byte into", true},
        {"Memory Mode", 0x06, "chain-4 0, odd/even off 1", "Unchained", true},
        {"Maximum Scan Line", 0x41, "lines a row - 1 = 1",
         "scanned 2 times, so 200 rows fill the 400 lines", false},
        {"Offset", 0x28, "40 x 2 = 80", "Rows start 80 byte positions apart", true},
        {"Underline Location", 0x00, "double-word 0", "Double-word addressing off", true},
        {"Mode Control", 0xE3, "byte mode 1", "Byte mode", true},
        {"Start Address", 0x0000, "high 00h", "page 0000h (A000:0000, the first)", true},
        {"Start Address, latched", 0x0000, "low 00h", "shows page 0000h", true},
        {"Graphics Mode", 0x40, "write mode 0", "256-colour shift", false},
        {"Graphics Miscellaneous", 0x05, "graphics 1", "A000:0000, 64 KiB", true},
        {"Bit Mask", 0xFF, "8 of 8 bits", "All eight bits", false},
        {"Attribute Mode Control", 0x41, "8-bit colour 1", "8-bit colour", false},
    };
    ASSERT_EQ(table.size(), std::size(rows));
    ASSERT_EQ(model_values.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const inspector::Register& r = table[i];
        EXPECT_EQ(r.name, rows[i].name);
        EXPECT_EQ(r.value, model_values[i]) << r.name;
        if (rows[i].value >= 0) {
            EXPECT_EQ(r.value, static_cast<unsigned>(rows[i].value)) << r.name;
        }
        EXPECT_NE(r.bits.find(rows[i].bits), std::string::npos) << r.name << ": " << r.bits;
        EXPECT_NE(r.meaning.find(rows[i].words), std::string::npos) << r.name << ": " << r.meaning;
        EXPECT_EQ(r.decoded, rows[i].decoded) << r.name;
        // What the model only holds, the row says so.
        EXPECT_EQ(r.meaning.find("does not act on it") != std::string::npos ||
                      r.meaning.find("The model holds this value") != std::string::npos,
                  !r.decoded)
            << r.name << ": " << r.meaning;
    }
}

TEST(InspectorRegisters, MapMaskInWords)
{
    struct Case {
        uint8_t planes;
        const char* bits;
        const char* words;
    };
    const Case cases[] = {
        {0x00, "plane 0 0, 1 0, 2 0, 3 0", "No plane enabled"},
        {0x01, "plane 0 1, 1 0, 2 0, 3 0", "into plane 0 at"},
        {0x0A, "plane 0 0, 1 1, 2 0, 3 1", "into planes 1, 3 at"},
        {0x0F, "plane 0 1, 1 1, 2 1, 3 1", "into planes 0 to 3 at"},
    };
    testing_support::ModelFixture fixture;
    bios_set_mode(video_mode_320x200);
    for (const Case& c : cases) {
        port_out16(seq_index, map_mask_out(c.planes));
        const std::vector<inspector::Register> table = inspector::registers();
        const inspector::Register* r = row(table, "Map Mask");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->value, c.planes);
        EXPECT_EQ(r->bits, c.bits);
        EXPECT_NE(r->meaning.find(c.words), std::string::npos) << r->meaning;
    }
}

// After the demo's end the machine is in text mode: the core says so, and no row speaks of
// pages or of the unchained layout.
TEST(InspectorRegisters, TextModeAfterTheEnd)
{
    InspectedRun run;
    bool graphics_while_running = false;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == 3) {
            graphics_while_running = inspector::in_graphics_mode();
        }
    };
    run.frames = 4;
    model::reset(&run);
    run.inspect.open();
    demo_main();
    EXPECT_TRUE(graphics_while_running);
    EXPECT_FALSE(inspector::in_graphics_mode());
    const std::vector<inspector::Register> table = inspector::registers();
    for (const inspector::Register& r : table) {
        EXPECT_EQ(r.meaning.find("page"), std::string::npos) << r.name << ": " << r.meaning;
        EXPECT_EQ(r.meaning.find("Unchained"), std::string::npos) << r.name << ": " << r.meaning;
    }
    EXPECT_NE(row(table, "Memory Mode")->meaning.find("Odd/even"), std::string::npos);
    EXPECT_NE(row(table, "Maximum Scan Line")->meaning.find("16 scan lines tall, so 25"),
              std::string::npos)
        << row(table, "Maximum Scan Line")->meaning;
    EXPECT_NE(row(table, "Graphics Miscellaneous")->meaning.find("Text"), std::string::npos);
    run.inspect.close();
    model::reset(nullptr);
}

// The pass drawn between frames K-1 and K, as a plain recorder sees it, for the same run.
std::vector<model::Event> recorded_pass(uint64_t frame_k)
{
    testing_support::Recorder recorder;
    struct Host : testing_support::VirtualHost {
        testing_support::Recorder* recorder = nullptr;
        uint64_t frame_k = 0;
        std::size_t begin = 0, end = 0;
        void on_frame(const model::Frame& frame) override
        {
            if (frame.number + 1 == frame_k) {
                begin = recorder->events.size();
            } else if (frame.number == frame_k) {
                end = recorder->events.size();
                model::press_key(escape_key);
            }
        }
    } host;
    host.recorder = &recorder;
    host.frame_k = frame_k;
    model::reset(&host);
    model::set_trace(&recorder);
    demo_main();
    model::set_trace(nullptr);
    model::reset(nullptr);
    return {recorder.events.begin() + static_cast<std::ptrdiff_t>(host.begin),
            recorder.events.begin() + static_cast<std::ptrdiff_t>(host.end)};
}

bool same(const model::Event& a, const model::Event& b)
{
    return a.kind == b.kind && a.port_or_offset == b.port_or_offset && a.value == b.value &&
           a.count == b.count && a.map_mask == b.map_mask && a.store_mode == b.store_mode;
}

uint32_t writes_of(const inspector::PassStats& s, const std::string& name)
{
    for (const inspector::PortCount& c : s.port_writes) {
        if (c.name == name) {
            return c.count;
        }
    }
    return 0;
}

// A pass of the demo recorded at frame K, and the frame's picture.
struct DemoPass {
    inspector::Pass pass;
    inspector::Selected selected;
    std::vector<uint8_t> shown_next;  // frame K + 1: the page the pass drew
};
DemoPass demo_pass(uint64_t frame_k)
{
    DemoPass out;
    InspectedRun run;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == frame_k) {
            out.pass = run.inspect.last_pass();
            out.selected = run.inspect.last_selected();
            out.shown_next.assign(frame.pixels(), frame.pixels() + model::frame_pixels);
        }
    };
    run.run(frame_k + 1);
    return out;
}

// One demo pass: its operations are exactly those between the two frames, it draws after the
// retrace ends, and its counts agree with figures found without the inspector: DEMO.COM's own
// port writes for that pass on an emulated 386, and the background's known fills.
TEST(InspectorPass, RecordsOnePassBetweenTwoFrames)
{
    constexpr uint64_t frame_k = 12;
    const inspector::Pass pass = demo_pass(frame_k).pass;
    ASSERT_TRUE(pass.complete);
    EXPECT_EQ(pass.begin_frame, frame_k - 1);
    EXPECT_EQ(pass.end_frame, frame_k);
    EXPECT_EQ(pass.end_time - pass.begin_time, model::dots_per_frame);

    const std::vector<model::Event> expected = recorded_pass(frame_k);
    ASSERT_EQ(pass.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(same(pass.events[i], expected[i])) << "event " << i;
    }

    // The virtual clock stands still while the demo draws: at the end of the retrace.
    ASSERT_TRUE(pass.drew);
    EXPECT_EQ(pass.draw_begin, pass.begin_time + model::retrace_dots);
    EXPECT_EQ(pass.draw_end, pass.draw_begin);
    // Pass p goes to page p mod 2 (pass 0 into 0x0000, shown as frame 1).
    EXPECT_EQ(pass.page, static_cast<int>((frame_k - 1) % 2));
    EXPECT_TRUE(pass.replayable);

    const inspector::PassStats& s = pass.stats;
    // DEMO.COM writes as many ports in the same pass of the cycle (one out instruction for
    // each 8- or 16-bit output).
    uint32_t writes = 0;
    for (const inspector::PortCount& c : s.port_writes) {
        writes += c.count;
    }
    const inspector::DosPasses& dos = inspector::dos_passes();
    EXPECT_EQ(writes, dos.passes[(frame_k - 1) % dos.count].port_writes);
    // The background: 50 bands of four rows, each one fill of 160 words with all planes; the
    // solid's spans add at least a byte for each of its pixels in one plane.
    EXPECT_GE(s.block_fills, 50u);
    EXPECT_GT(s.bytes_written, 16'000u);
    EXPECT_GE(s.plane_bytes_written, 64'000u);
    // One flip a pass, written as two 16-bit outputs; a Map Mask for every span.
    EXPECT_EQ(writes_of(s, "CRTC Start Address High"), 1u);
    EXPECT_EQ(writes_of(s, "CRTC Start Address Low"), 1u);
    EXPECT_GE(writes_of(s, "Sequencer Map Mask"), s.spans);
    EXPECT_EQ(s.port_writes.size(), 3u);
    EXPECT_EQ(s.spans, pass.spans.size());
    EXPECT_EQ(s.port_reads, 2u);  // the retrace's end, and its start that began the pass
}

// The pass as a program, line for line against the recorder's trace: its length, its first
// operations (the retrace wait's last reads, the background's Map Mask and first band) and its
// last ones (the flip to the page it drew), and each line's span group.
TEST(InspectorProgram, AKnownPassInDosForm)
{
    constexpr uint64_t frame_k = 24;  // shows pass 23, drawn into page 0x4000
    const DemoPass known = demo_pass(frame_k);
    const inspector::Pass& pass = known.pass;
    const std::vector<inspector::Line> lines = inspector::program(pass, known.selected);
    ASSERT_EQ(lines.size(), recorded_pass(frame_k).size());
    ASSERT_GT(lines.size(), 60u);
    struct Want {
        std::size_t at;  // from the start, or from the end when negative
        const char* code;
        const char* comment;
        uint32_t span;
    };
    const auto spans = static_cast<uint32_t>(pass.spans.size());
    const Want wants[] = {
        {0, "in 3DAh", "= 08h: in the vertical retrace", 0},
        {1, "in 3DAh", "= 00h: not in the retrace", 0},
        {2, "out 3C4h, 0F02h", "Map Mask = 0Fh: stores reach planes 0 to 3", 1},
        {3, "fill A000:4000, 160 words of 0B2B2h, planes 0Fh",
         "320 bytes: page 4000h, rows 0 to 3, planes 0 to 3", 1},
        // The last band: colour 129, rows 196 to 199.
        {52, "fill A000:7D40, 160 words of 8181h, planes 0Fh",
         "320 bytes: page 4000h, rows 196 to 199, planes 0 to 3", 1},
        {lines.size() - 3, "int 21h, ah = 0Bh", "DOS: no key waiting", spans + 1},
        {lines.size() - 2, "out 3D4h, 400Ch", "CRTC Start Address High = 40h", spans + 1},
        {lines.size() - 1, "out 3D4h, 000Dh", "CRTC Start Address Low = 00h", spans + 1},
    };
    for (const Want& w : wants) {
        const inspector::Line& line = lines[w.at];
        EXPECT_EQ(line.code, w.code) << "line " << w.at;
        EXPECT_EQ(line.comment, w.comment) << "line " << w.at;
        EXPECT_EQ(line.span, w.span) << "line " << w.at;
    }
    // A range of lines is the same as those lines of the whole (the selections made before it
    // still name its port writes).
    for (const uint32_t from : {0u, 2u, 700u, static_cast<uint32_t>(lines.size()) - 2}) {
        const std::vector<inspector::Line> part = inspector::program(pass, known.selected, from, 5);
        ASSERT_EQ(part.size(), std::min<std::size_t>(5, lines.size() - from)) << from;
        for (std::size_t i = 0; i < part.size(); ++i) {
            EXPECT_EQ(part[i].code, lines[from + i].code) << from + i;
            EXPECT_EQ(part[i].comment, lines[from + i].comment) << from + i;
            EXPECT_EQ(part[i].span, lines[from + i].span) << from + i;
        }
    }
    EXPECT_TRUE(inspector::program(pass, known.selected, 100'000, 5).empty());
    // Groups run 0, 1, ..., spans + 1 in order, and each span's lines hold its stores.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_LE(lines[i - 1].span, lines[i].span) << "line " << i;
    }
    for (uint32_t s = 0; s < spans; ++s) {
        const inspector::Span& span = pass.spans[s];
        EXPECT_EQ(lines[span.begin].span, s + 1);
        EXPECT_EQ(lines[span.end - 1].span, s + 1);
        const std::string& last = lines[span.end - 1].code;
        EXPECT_TRUE(last.rfind("mov", 0) == 0 || last.rfind("fill", 0) == 0) << last;
    }
}

// The background's span is described by the 50 colours its bands carry, never by one.
TEST(InspectorSpans, TheBackgroundSpanCarriesFiftyColours)
{
    const inspector::Pass pass = demo_pass(24).pass;
    ASSERT_FALSE(pass.spans.empty());
    // Band k (rows 4k to 4k + 3) has colour 128 + 50 - k.
    EXPECT_EQ(inspector::describe(pass.spans[0]),
              "Map Mask 0Fh (planes 0 to 3): 16,000 bytes from A000:4000 (4000) to A000:7E7F, "
              "50 colours from 129 to 178");
    // Every span of the solid fills one face: one colour of the blue ramp.
    for (std::size_t s = 1; s < pass.spans.size(); ++s) {
        const std::string words = inspector::describe(pass.spans[s]);
        ASSERT_EQ(pass.spans[s].colours, 1u) << words;
        ASSERT_LT(pass.spans[s].low, 64u) << words;
        ASSERT_NE(words.find(", colour " + inspector::decimal(pass.spans[s].low)),
                  std::string::npos)
            << words;
    }
}

// Hand-made passes through the machine interface, with their counts, spans and words worked
// out by hand.
TEST(InspectorPass, CountsAndSpansOfAKnownPass)
{
    testing_support::ModelFixture fixture;
    bios_set_mode(video_mode_320x200);
    port_out8(seq_index, seq_memory_mode);
    port_out8(seq_data, 0x06);  // unchained
    uint64_t clock = 0;
    inspector::Inspector inspect(inspector::Clock{[&] { return clock += 1000; }});
    inspect.open();
    const model::Frame frame0{0, 0, model::dac(), 0};
    inspect.on_frame(frame0, 0);

    port_in8(input_status_1);
    port_out16(seq_index, map_mask_out(0x03));  // span 1: two byte stores, planes 0 and 1
    vram_store8(0x4000, 7);
    vram_store8(0x4001, 8);
    port_out16(seq_index, map_mask_out(0x0C));
    port_out16(seq_index, map_mask_all);  // two settings in a row: one span follows
    vram_fill16(0x0010, 0x0909, 10);      // span 2: 20 bytes, all planes, in page 0x0000
    port_out8(seq_index, seq_map_mask);
    port_out8(seq_data, 0x08);  // the Map Mask by two 8-bit writes: span 3
    vram_store16(0x4100, 0x0B0A);
    vram_fill8(0x4102, 0x0C, 3);
    port_out16(seq_index, map_mask_out(0x01));  // set, but no store follows: no span
    port_out16(crtc_index, static_cast<uint16_t>(0x4000 | crtc_start_high));
    port_in8(input_status_1);

    const model::Frame frame1{1, model::dots_per_frame, model::dac(), 0};
    inspect.on_frame(frame1, 1);
    const inspector::Pass& pass = inspect.last_pass();
    ASSERT_TRUE(pass.complete);
    const inspector::PassStats& s = pass.stats;
    EXPECT_EQ(writes_of(s, "Sequencer Map Mask"), 5u);
    EXPECT_EQ(writes_of(s, "Sequencer index"), 1u);
    EXPECT_EQ(writes_of(s, "CRTC Start Address High"), 1u);
    EXPECT_EQ(s.port_writes.size(), 3u);
    EXPECT_EQ(s.port_reads, 2u);
    EXPECT_EQ(s.byte_stores, 2u);
    EXPECT_EQ(s.word_stores, 1u);
    EXPECT_EQ(s.block_fills, 2u);
    EXPECT_EQ(s.bytes_written, 2u + 20u + 2u + 3u);
    EXPECT_EQ(s.plane_bytes_written, 2u * 2 + 20u * 4 + 2u * 1 + 3u * 1);
    EXPECT_EQ(s.spans, 3u);
    ASSERT_EQ(pass.spans.size(), 3u);
    const char* const words[] = {
        "Map Mask 03h (planes 0, 1): 2 bytes from A000:4000 (4000) to A000:4001, 2 colours "
        "from 7 to 8",
        "Map Mask 0Fh (planes 0 to 3): 20 bytes from A000:0010 (0010) to A000:0023, colour 9",
        "Map Mask 08h (plane 3): 5 bytes from A000:4100 (4100) to A000:4104, 3 colours from 10 "
        "to 12",
    };
    const uint32_t begins[] = {1, 5, 8};  // the Map Mask write that opened each
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inspector::describe(pass.spans[i]), words[i]);
        EXPECT_EQ(pass.spans[i].begin, begins[i]);
    }
    EXPECT_EQ(pass.page, 1);
    // The clock is read when drawing begins and at the first other operation after each run of
    // drawing ones (here the sequencer index write and the CRTC write).
    EXPECT_TRUE(pass.drew);
    EXPECT_EQ(pass.draw_begin, 1000u);
    EXPECT_EQ(pass.draw_end, 3000u);

    const std::vector<inspector::Line> lines = inspector::program(pass, inspect.last_selected());
    ASSERT_EQ(lines.size(), pass.events.size());
    const char* const code[] = {
        "in 3DAh",
        "out 3C4h, 0302h",
        "mov byte [A000:4000], 07h",
        "mov byte [A000:4001], 08h",
        "out 3C4h, 0C02h",
        "out 3C4h, 0F02h",
        "fill A000:0010, 10 words of 0909h, planes 0Fh",
        "out 3C4h, 02h",
        "out 3C5h, 08h",
        "mov word [A000:4100], 0B0Ah",
        "fill A000:4102, 3 bytes of 0Ch, planes 08h",
        "out 3C4h, 0102h",
        "out 3D4h, 400Ch",
        "in 3DAh",
    };
    // What each line says beside its code: where a store lands (80 bytes a row from the page's
    // start), what a port write sets. The reads' values follow the model's clock (not checked).
    const char* const comments[] = {
        nullptr,
        "Map Mask = 03h: stores reach planes 0, 1",
        "page 4000h, row 0, byte 0, planes 0, 1",
        "page 4000h, row 0, byte 1, planes 0, 1",
        "Map Mask = 0Ch: stores reach planes 2, 3",
        "Map Mask = 0Fh: stores reach planes 0 to 3",
        "20 bytes: page 0000h, row 0, planes 0 to 3",
        "Sequencer Map Mask selected",
        "Map Mask = 08h: stores reach plane 3",
        "page 4000h, row 3, byte 16, plane 3",
        "page 4000h, row 3, plane 3",
        "Map Mask = 01h: stores reach plane 0",
        "CRTC Start Address High = 40h",
        nullptr,
    };
    const uint32_t groups[] = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    ASSERT_EQ(lines.size(), std::size(code));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].code, code[i]) << "line " << i;
        EXPECT_EQ(lines[i].span, groups[i]) << "line " << i;
        if (comments[i] != nullptr) {
            EXPECT_EQ(lines[i].comment, comments[i]) << "line " << i;
        }
    }

    // The replay of all three spans writes what the model wrote; the planes follow the page of
    // the span last replayed.
    ASSERT_TRUE(pass.replayable);
    EXPECT_EQ(inspect.drawn_page(), 1);
    inspect.replay(2);
    EXPECT_EQ(inspect.drawn_page(), 0);
    inspect.replay(0);
    EXPECT_EQ(inspect.drawn_page(), 1);
    const std::vector<uint8_t>& all = inspect.replay(3);
    EXPECT_EQ(inspect.drawn_page(), 1);
    ASSERT_EQ(all.size(), model::vram_bytes);
    EXPECT_EQ(0, std::memcmp(all.data(), model::vram(), model::vram_bytes));
    inspect.end_replay();
    EXPECT_FALSE(inspect.replaying());
    EXPECT_EQ(inspect.drawn_page(), 1);

    // A replay belongs to its pass: the next pass, or a restart of the machine, ends it.
    inspect.replay(1);
    ASSERT_TRUE(inspect.replaying());
    vram_store8(0x0100, 1);
    inspect.on_frame(model::Frame{2, 2 * model::dots_per_frame, model::dac(), 0}, 2);
    EXPECT_FALSE(inspect.replaying());
    EXPECT_EQ(inspect.replayed_spans(), 0u);
    EXPECT_EQ(inspect.drawn_page(), 0);
    inspect.replay(1);
    ASSERT_TRUE(inspect.replaying());
    inspect.restart();
    EXPECT_FALSE(inspect.replaying());
    EXPECT_EQ(inspect.replayed_spans(), 0u);
    EXPECT_EQ(inspect.drawn_page(), -1);
}

// The replay decodes each store as the model did when it ran (through the model's own
// store_reach), in any mode: chained, odd/even and unchained stores replay onto the memory the
// model made. Only a mode set, which the BIOS follows with a clear, makes a pass unreplayable.
TEST(InspectorReplay, FollowsTheModelsDecodeInEveryMode)
{
    struct Case {
        const char* name;
        std::function<void()> pass;
        bool replayable;
    };
    const Case cases[] = {
        {"chain-4",
         [] {
             vram_store8(0x0011, 1);
             vram_store16(0x0102, 0x0302);
             vram_fill8(0x0203, 4, 9);
         },
         true},
        {"odd/even",
         [] {
             port_out16(seq_index, static_cast<uint16_t>(0x0200 | seq_memory_mode));
             port_out16(seq_index, map_mask_out(0x07));
             vram_store8(0x0011, 1);
             vram_fill16(0x0203, 0x0605, 5);
         },
         true},
        {"unchained after chain-4",
         [] {
             vram_store8(0x0013, 1);
             port_out16(seq_index, static_cast<uint16_t>(0x0600 | seq_memory_mode));
             port_out16(seq_index, map_mask_out(0x05));
             vram_store16(0x0013, 0x0807);
         },
         true},
        {"mode set in the pass",
         [] {
             bios_set_mode(video_mode_320x200);
             vram_store8(0x0010, 1);
         },
         false},
    };
    for (const Case& c : cases) {
        testing_support::ModelFixture fixture;
        bios_set_mode(video_mode_320x200);  // chain-4 on
        inspector::Inspector inspect(inspector::Clock{[] { return uint64_t{0}; }});
        inspect.open();
        inspect.on_frame(model::Frame{0, 0, model::dac(), 0}, 0);
        c.pass();
        inspect.on_frame(model::Frame{1, model::dots_per_frame, model::dac(), 0}, 1);
        ASSERT_TRUE(inspect.last_pass().complete) << c.name;
        EXPECT_EQ(inspect.last_pass().replayable, c.replayable) << c.name;
        const std::vector<uint8_t>& all = inspect.replay(1000);
        if (!c.replayable) {
            EXPECT_TRUE(all.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(all.size(), model::vram_bytes) << c.name;
        EXPECT_EQ(0, std::memcmp(all.data(), model::vram(), model::vram_bytes)) << c.name;
    }
}

// A clock that reads in steps of `step` dot clocks and advances `per_read` at every read.
inspector::Clock stepped_clock(uint64_t step, uint64_t per_read)
{
    auto time = std::make_shared<uint64_t>(0);
    return inspector::Clock{[time, step, per_read] {
                                *time += per_read;
                                return step == 0 ? *time : *time / step * step;
                            },
                            [step] { return step; }};
}

// The browser's figure: refused on a clock too coarse to time a pass, and said to come from a
// virtual clock only when it did; shown, with its place in the frame, on a fine clock.
TEST(InspectorTime, TheHostFigureNeedsAFineClock)
{
    const auto pass_on = [](inspector::Clock clock) {
        testing_support::ModelFixture fixture;
        bios_set_mode(video_mode_320x200);
        port_out16(seq_index, static_cast<uint16_t>(0x0600 | seq_memory_mode));
        inspector::Inspector inspect(std::move(clock));
        inspect.open();
        inspect.on_frame(model::Frame{0, 0, model::dac(), 0}, 0);
        port_in8(input_status_1);
        port_out16(seq_index, map_mask_all);
        vram_fill16(0x0000, 0x0101, 8000);
        port_out16(crtc_index, crtc_start_high);
        inspect.on_frame(model::Frame{1, model::dots_per_frame, model::dac(), 0}, 1);
        return inspect.last_pass();
    };
    // 100 us steps, as a browser's clock without cross-origin isolation.
    const uint64_t coarse = model::dot_clock_hz / 10'000;
    inspector::TimeFigure f = inspector::host_time(pass_on(stepped_clock(coarse, 3000)));
    EXPECT_FALSE(f.shown);
    EXPECT_NE(words_of(f).find("steps of 100 \xC2\xB5s here, too coarse"), std::string::npos)
        << words_of(f);
    EXPECT_EQ(words_of(f).find("virtual"), std::string::npos) << words_of(f);

    // 5 us steps (125 dot clocks), reading 0.2 ms (5,035) on at every look: the drawing began
    // at the first look (5,000) and ended at the second (10,000).
    const uint64_t fine = model::dot_clock_hz / 200'000;
    const uint64_t per_read = model::dot_clock_hz / 5'000;
    f = inspector::host_time(pass_on(stepped_clock(fine, per_read)));
    EXPECT_TRUE(f.shown);
    EXPECT_EQ(f.begin, 5'000u);
    EXPECT_EQ(f.length, 5'000u);
    EXPECT_EQ(words_of(f),
              "In this browser, on the model's clock: the pass drew for 0.20 ms of the 14.27 ms "
              "frame (1.4 %), from line 6.");

    // A twentieth of a millisecond (1,250 dot clocks) keeps the zero of its hundredths.
    f = inspector::host_time(pass_on(stepped_clock(fine, model::dot_clock_hz / 20'000)));
    EXPECT_TRUE(f.shown);
    EXPECT_EQ(f.length, 1'250u);
    EXPECT_NE(words_of(f).find("drew for 0.05 ms of the 14.27 ms frame"), std::string::npos)
        << words_of(f);

    // A virtual clock (step 0) stands still while the machine draws: said as such.
    f = inspector::host_time(pass_on(stepped_clock(0, 0)));
    EXPECT_FALSE(f.shown);
    EXPECT_NE(words_of(f).find("virtual clock"), std::string::npos) << words_of(f);
}

// The real PC's figure: DEMO.COM's own count for that pass of the cycle, at DOSBox's default
// setting, with the time its port writes take.
TEST(InspectorTime, TheRealPcFigureComesFromDemoComsCount)
{
    const inspector::DosPasses& dos = inspector::dos_passes();
    ASSERT_EQ(dos.count, 360u);  // one cycle of the animation
    EXPECT_EQ(dos.cycles_per_ms, 3000u);
    EXPECT_EQ(dos.port_write_ns, 750u);
    uint32_t slowest = 0;
    for (uint32_t k = 0; k < dos.count; ++k) {
        slowest = dos.passes[k].cycles > dos.passes[slowest].cycles ? k : slowest;
        ASSERT_GT(dos.passes[k].cycles, dos.passes[k].instructions) << k;
        // Each pass's length is its time to the nearest dot (25.175 per microsecond): half a
        // dot of rounding and, at most, the nanosecond that the time is counted in.
        const double dots =
            (dos.passes[k].cycles / 3000.0 + dos.passes[k].port_writes * 0.75e-3) * 25'175.0;
        EXPECT_NEAR(static_cast<double>(inspector::dos_time(k).length), dots, 0.5 + 0.026) << k;
    }
    const inspector::DosPass& p = dos.passes[slowest];
    // The same pass a cycle later costs the same.
    const inspector::TimeFigure f = inspector::dos_time(slowest + 360);
    ASSERT_TRUE(f.shown);
    const double ms = p.cycles / 3000.0 + p.port_writes * 0.75e-3;
    EXPECT_NEAR(static_cast<double>(f.length) / 25'175.0, ms, 0.001);
    EXPECT_EQ(f.begin, 414u * 800u);  // after the two lines of the retrace
    char head[160];
    std::snprintf(head, sizeof head,
                  "On a PC at DOSBox's default 3,000 cycles: %.1f ms of the "
                  "14.27 ms frame (pass %u of the 360-pass cycle",
                  ms, slowest);
    EXPECT_EQ(words_of(f).rfind(head, 0), 0u) << words_of(f);
    EXPECT_NE(words_of(f).find("It fits in one frame."), std::string::npos) << words_of(f);
}

// Replaying the last pass span by span onto its start copy: each span changes only the byte
// positions and planes it covers, and all of them end on the finished page, which is what the
// next frame shows.
TEST(InspectorReplay, SpansEndOnTheFinishedPage)
{
    constexpr uint64_t frame_k = 23;
    InspectedRun run;
    bool looked = false;
    run.look = [&](const model::Frame& frame) {
        if (frame.number != frame_k) {
            return;
        }
        inspector::Inspector& inspect = run.inspect;
        const inspector::Pass& pass = inspect.last_pass();
        ASSERT_TRUE(pass.replayable);
        const auto spans = static_cast<uint32_t>(pass.spans.size());
        ASSERT_GT(spans, 51u);  // the background's one span and the solid's
        EXPECT_EQ(inspect.replay(0), pass.vram_before);

        std::vector<uint8_t> before = inspect.replay(0);
        for (uint32_t i = 0; i < spans; ++i) {
            const std::vector<uint8_t>& after = inspect.replay(i + 1);
            const inspector::Span& span = pass.spans[i];
            for (std::size_t b = 0; b < after.size(); ++b) {
                if (after[b] == before[b]) {
                    continue;
                }
                const auto position = static_cast<uint32_t>(b / 4);
                const auto plane = static_cast<uint32_t>(b % 4);
                ASSERT_GE(position, span.first) << "span " << i;
                ASSERT_LE(position, span.last) << "span " << i;
                ASSERT_TRUE(((span.map_mask >> plane) & 1u) != 0) << "span " << i;
            }
            before = after;
        }
        EXPECT_EQ(inspect.replayed_spans(), spans);
        EXPECT_EQ(0, std::memcmp(before.data(), model::vram(), model::vram_bytes));
        const uint16_t page = frame.start_address;
        EXPECT_EQ(page, page_offsets[pass.page]);
        EXPECT_EQ(0, std::memcmp(page_of_vram(before.data(), page).data(), frame.pixels(),
                                 model::frame_pixels));

        // Going back starts again from the copy; a later step gives the same as a fresh run.
        const std::vector<uint8_t> middle = inspect.replay(spans / 2);
        inspect.replay(spans);
        EXPECT_EQ(inspect.replay(spans / 2), middle);
        EXPECT_NE(middle, before);
        looked = true;
    };
    run.run(frame_k + 1);
    EXPECT_TRUE(looked);
}

// Opened in the middle of a pass, the inspector starts recording at the next frame; closed,
// it records nothing more; restarted, it forgets what it recorded.
TEST(InspectorPass, OpensAtAFrameAndStopsWhenClosed)
{
    testing_support::ModelFixture fixture;
    bios_set_mode(0x13);
    inspector::Inspector inspect(inspector::Clock{[] { return uint64_t{0}; }});
    vram_store8(0x0000, 1);
    inspect.open();
    vram_store8(0x0001, 2);
    EXPECT_FALSE(inspect.last_pass().complete);
    inspect.on_frame(model::Frame{0, 0, model::dac(), 0}, 0);
    EXPECT_FALSE(inspect.last_pass().complete);  // the part before it was no pass
    vram_store8(0x0002, 3);
    inspect.on_frame(model::Frame{1, model::dots_per_frame, model::dac(), 0}, 1);
    ASSERT_TRUE(inspect.last_pass().complete);
    EXPECT_EQ(inspect.last_pass().events.size(), 1u);
    inspect.close();
    vram_store8(0x0003, 4);
    inspect.on_frame(model::Frame{2, 2 * model::dots_per_frame, model::dac(), 0}, 2);
    EXPECT_EQ(inspect.last_pass().end_frame, 1u);
    EXPECT_EQ(inspect.last_pass().events.size(), 1u);

    // A new run of the machine forgets the old one's passes; recording starts at a frame again.
    inspect.open();
    inspect.on_frame(model::Frame{3, 3 * model::dots_per_frame, model::dac(), 0}, 3);
    inspect.restart();
    EXPECT_FALSE(inspect.last_pass().complete);
    vram_store8(0x0004, 5);
    inspect.on_frame(model::Frame{0, 0, model::dac(), 0}, 0);
    EXPECT_FALSE(inspect.last_pass().complete);
    inspect.on_frame(model::Frame{1, model::dots_per_frame, model::dac(), 0}, 1);
    EXPECT_TRUE(inspect.last_pass().complete);
    EXPECT_TRUE(inspect.last_pass().events.empty());
}

}  // namespace
