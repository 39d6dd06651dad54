// The inspector's core on the software PC: page and plane pictures against video memory and
// the displayed frames, the register table of the unchained mode, the recording of a pass and
// its statistics, its timing within the frame, and its replay span by span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "host/web/inspector.hpp"
#include "machine/machine.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"
#include "support/virtual_host.hpp"

namespace {

constexpr uint16_t escape_key = 0x011B;

// Runs the demo on a virtual clock with an inspector open from the start, calling `look` at
// every displayed frame until `frames` were shown; then a key ends the demo.
class InspectedRun : public testing_support::VirtualHost {
public:
    inspector::Inspector inspect{[this] { return time; }};
    std::function<void(const model::Frame&)> look;
    uint64_t frames = 0;

    void on_frame(const model::Frame& frame) override
    {
        inspect.on_frame(frame, frame.number);
        if (look) {
            look(frame);
        }
        if (frame.number + 1 == frames) {
            model::press_key(escape_key);
        }
    }

    void run(uint64_t frame_count)
    {
        frames = frame_count;
        model::reset(this);
        inspect.open();
        demo_main();
        inspect.close();
        model::reset(nullptr);
    }
};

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
            for (const uint16_t page : inspector::page_offsets) {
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

TEST(InspectorRegisters, ReadTheUnchainedMode)
{
    InspectedRun run;
    std::vector<inspector::Register> table;
    uint8_t map_mask = 0;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == 5) {
            table = inspector::registers();
            map_mask = model::seq_reg(seq_map_mask);
        }
    };
    run.run(6);
    struct Row {
        const char* name;
        unsigned value;
        const char* words;
    };
    // Frame 5 shows the page drawn in pass 4 (0x0000 after the flips from 0x4000 at frame 1);
    // the next flip is written only after pass 5 has been drawn.
    const Row rows[] = {
        {"Map Mask", map_mask, "enabled"},  // as the last span left it
        {"Memory Mode", 0x06, "chain-4 off, odd/even off"},
        {"Underline Location", 0x00, "double-word addressing off"},
        {"Mode Control", 0xE3, "byte mode"},
        {"Offset", 0x28, "rows start 80 byte positions apart"},
        {"Start Address", 0x0000, "page 0000 (the first)"},
        {"Start Address, latched", 0x0000, "page 0000 (the first): shown now"},
        {"DAC write index", 0x00, "set entry 0's"},  // 256 entries written: back at 0
    };
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, rows[i].name);
        EXPECT_EQ(table[i].value, rows[i].value) << rows[i].name;
        EXPECT_NE(table[i].meaning.find(rows[i].words), std::string::npos)
            << rows[i].name << ": " << table[i].meaning;
    }
}

TEST(InspectorRegisters, MapMaskInWords)
{
    struct Case {
        uint8_t planes;
        const char* words;
    };
    const Case cases[] = {
        {0x00, "no plane enabled"},
        {0x01, "plane 0 enabled: a store reaches it"},
        {0x0A, "planes 1, 3 enabled: a store reaches these"},
        {0x0F, "planes 0, 1, 2, 3 enabled"},
    };
    testing_support::ModelFixture fixture;
    bios_set_mode(0x13);
    for (const Case& c : cases) {
        port_out16(seq_index, map_mask_out(c.planes));
        const inspector::Register r = inspector::registers().front();
        EXPECT_EQ(r.value, c.planes);
        EXPECT_NE(r.meaning.find(c.words), std::string::npos) << r.meaning;
    }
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
           a.count == b.count && a.map_mask == b.map_mask;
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

// One demo pass: its operations are exactly those between the two frames, it draws after the
// retrace ends, and its counts agree with what the pass is known to do.
TEST(InspectorPass, RecordsOnePassBetweenTwoFrames)
{
    constexpr uint64_t frame_k = 12;
    InspectedRun run;
    inspector::Pass pass;
    run.look = [&](const model::Frame& frame) {
        if (frame.number == frame_k) {
            pass = run.inspect.last_pass();
        }
    };
    run.run(frame_k + 1);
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

    // Independent counts of the same operations.
    uint32_t stores8 = 0, stores16 = 0, fills = 0, bytes = 0, plane_bytes = 0, reads = 0;
    for (const model::Event& e : expected) {
        const uint32_t planes = static_cast<uint32_t>(__builtin_popcount(e.map_mask));
        switch (e.kind) {
            case model::Event::store8:
                ++stores8, bytes += 1, plane_bytes += planes;
                break;
            case model::Event::store16:
                ++stores16, bytes += 2, plane_bytes += 2 * planes;
                break;
            case model::Event::fill8:
                ++fills, bytes += e.count, plane_bytes += e.count * planes;
                break;
            case model::Event::fill16:
                ++fills, bytes += 2u * e.count, plane_bytes += 2u * e.count * planes;
                break;
            case model::Event::in8:
                ++reads;
                break;
            default:
                break;
        }
    }
    const inspector::PassStats& s = pass.stats;
    EXPECT_EQ(s.byte_stores, stores8);
    EXPECT_EQ(s.word_stores, stores16);
    EXPECT_EQ(s.block_fills, fills);
    EXPECT_EQ(s.bytes_written, bytes);
    EXPECT_EQ(s.plane_bytes_written, plane_bytes);
    EXPECT_EQ(s.port_reads, reads);
    // The background alone: 50 bands of four rows, each one word fill of all four planes.
    EXPECT_GE(s.block_fills, 50u);
    EXPECT_GE(s.bytes_written, 16'000u);
    // One flip a pass, written as two 16-bit outputs.
    EXPECT_EQ(writes_of(s, "CRTC Start Address High"), 1u);
    EXPECT_EQ(writes_of(s, "CRTC Start Address Low"), 1u);
    EXPECT_GT(writes_of(s, "Sequencer Map Mask"), 1u);
    EXPECT_EQ(s.spans, pass.spans.size());
}

// Hand-made passes through the machine interface, with their counts worked out by hand.
TEST(InspectorPass, CountsAndSpansOfAKnownPass)
{
    testing_support::ModelFixture fixture;
    bios_set_mode(0x13);
    port_out8(seq_index, seq_memory_mode);
    port_out8(seq_index + 1, 0x06);  // unchained
    uint64_t clock = 0;
    inspector::Inspector inspect([&] { return ++clock; });
    inspect.open();
    const model::Frame frame0{0, 0, model::dac(), 0};
    inspect.on_frame(frame0, 0);

    port_in8(input_status_1);
    port_out16(seq_index, map_mask_out(0x03));  // span 1: two byte stores, planes 0 and 1
    vram_store8(0x4000, 7);
    vram_store8(0x4001, 8);
    port_out16(seq_index, map_mask_out(0x0C));
    port_out16(seq_index, map_mask_all);  // two settings in a row: one span follows
    vram_fill16(0x4010, 0x0909, 10);      // span 2: 20 bytes, all planes
    port_out8(seq_index, seq_map_mask);
    port_out8(seq_index + 1, 0x08);  // the Map Mask by two 8-bit writes: span 3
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
    EXPECT_EQ(pass.spans[0].map_mask, 0x03);
    EXPECT_EQ(pass.spans[0].first, 0x4000);
    EXPECT_EQ(pass.spans[0].positions, 2u);
    EXPECT_EQ(pass.spans[1].map_mask, 0x0F);
    EXPECT_EQ(pass.spans[1].positions, 20u);
    EXPECT_EQ(pass.spans[2].map_mask, 0x08);
    EXPECT_EQ(pass.spans[2].first, 0x4100);
    EXPECT_EQ(pass.spans[2].positions, 5u);
    EXPECT_EQ(pass.page, 1);
    // The clock is read when drawing begins and at the first other operation after each run of
    // drawing ones (here the sequencer index write and the CRTC write).
    EXPECT_TRUE(pass.drew);
    EXPECT_EQ(pass.draw_begin, 1u);
    EXPECT_EQ(pass.draw_end, 3u);

    // The replay of all three spans writes what the model wrote.
    ASSERT_TRUE(pass.replayable);
    const std::vector<uint8_t>& all = inspect.replay(3);
    ASSERT_EQ(all.size(), model::vram_bytes);
    EXPECT_EQ(0, std::memcmp(all.data(), model::vram(), model::vram_bytes));
}

// Passes whose stores the replay cannot decode as the planar mode does.
TEST(InspectorPass, NotReplayableWithoutThePlanarMode)
{
    struct Case {
        const char* name;
        std::function<void()> pass;
    };
    const Case cases[] = {
        {"chain-4", [] { vram_store8(0x0010, 1); }},
        {"mode set in the pass",
         [] {
             bios_set_mode(0x13);
             vram_store8(0x0010, 1);
         }},
        {"odd/even",
         [] {
             port_out16(seq_index, static_cast<uint16_t>(0x0200 | seq_memory_mode));
             vram_store8(0x0010, 1);
         }},
    };
    for (const Case& c : cases) {
        testing_support::ModelFixture fixture;
        bios_set_mode(0x13);  // chain-4 on
        inspector::Inspector inspect([] { return uint64_t{0}; });
        inspect.open();
        inspect.on_frame(model::Frame{0, 0, model::dac(), 0}, 0);
        c.pass();
        inspect.on_frame(model::Frame{1, model::dots_per_frame, model::dac(), 0}, 1);
        EXPECT_TRUE(inspect.last_pass().complete) << c.name;
        EXPECT_FALSE(inspect.last_pass().replayable) << c.name;
        EXPECT_TRUE(inspect.replay(1).empty()) << c.name;
    }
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
                ASSERT_LT(position, span.first + span.positions) << "span " << i;
                ASSERT_TRUE(((span.map_mask >> plane) & 1u) != 0) << "span " << i;
            }
            before = after;
        }
        EXPECT_EQ(inspect.replayed_spans(), spans);
        EXPECT_EQ(0, std::memcmp(before.data(), model::vram(), model::vram_bytes));
        const uint16_t page = frame.start_address;
        EXPECT_EQ(page, inspector::page_offsets[pass.page]);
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
    inspector::Inspector inspect([] { return uint64_t{0}; });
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
