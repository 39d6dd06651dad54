// The page's inspector: one Inspector on the page's machine, attached to the web host while the
// panel is open, and the C functions the panel's modules (inspector/web/) call through bridge.js's
// inspectorCalls(). Pictures come back as pointers into the module's memory, everything else as
// JSON text or words. What the panel says about the machine comes from the inspector's core
// (inspector/), which the native tests check; the browser's names for its clock are the page's
// (clock_words.hpp).

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "demo/animation.hpp"
#include "geom/pipeline.hpp"
#include "host/web/clock_words.hpp"
#include "host/web/web_host.hpp"
#include "inspector/inspector.hpp"
#include "inspector/solid.hpp"
#include "machine/vga_ports.hpp"
#include "media/rgba.hpp"

namespace web_inspector {
namespace {

// The page's clock moves in steps of the browser's timer resolution (5 us where the page is
// cross-origin isolated, 100 us where it is not), found by watching it change; the model's
// clock in steps of that times the rate.
double page_clock_step_ms()
{
    static double step = -1;
    if (step < 0) {
        step = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double t0 = emscripten_get_now();
            double t1 = t0;
            while (t1 == t0) {
                t1 = emscripten_get_now();
            }
            step = std::min(step, t1 - t0);
        }
    }
    return step;
}

uint64_t model_clock_step()
{
    if (web::host().state() == web::WebHost::State::fast) {
        return 0;  // the virtual clock of a step or a run to a frame
    }
    const double dots = page_clock_step_ms() * web::Clock::dots_per_ms * web::host().rate();
    return std::max<uint64_t>(1, static_cast<uint64_t>(dots + 0.5));
}

inspector::Inspector the_inspector(inspector::Clock{[] { return web::host().time(); },
                                                    model_clock_step});

// Passes the host's frames and restarts to the inspector while it is open; closed, the host
// has no observer and the model no trace.
class Watch final : public web::Observer {
public:
    void on_run_start() override { the_inspector.restart(); }
    void on_frame(const model::Frame& frame, int64_t flip, bool /*flipped*/) override
    {
        the_inspector.on_frame(frame, static_cast<uint64_t>(std::max<int64_t>(flip, 0)));
    }
};
Watch watch;

std::array<uint8_t, model::frame_pixels> picture;
std::array<uint32_t, 256> colours;
std::string text;

class Json {
public:
    Json& key(const char* name)
    {
        comma();
        quote(name);
        out_ += ':';
        fresh_ = true;
        return *this;
    }
    Json& number(uint64_t v)
    {
        comma();
        out_ += inspector::decimal(v);
        return *this;
    }
    Json& integer(int v)
    {
        comma();
        if (v < 0) {
            out_ += '-';
        }
        out_ += inspector::decimal(static_cast<uint64_t>(v < 0 ? -static_cast<int64_t>(v) : v));
        return *this;
    }
    Json& boolean(bool v)
    {
        comma();
        out_ += v ? "true" : "false";
        return *this;
    }
    Json& string(const std::string& s)
    {
        comma();
        quote(s);
        return *this;
    }
    Json& open(char bracket)
    {
        comma();
        out_ += bracket;
        fresh_ = true;
        return *this;
    }
    Json& close(char bracket)
    {
        out_ += bracket;
        fresh_ = false;
        return *this;
    }
    std::string take() { return std::move(out_); }

private:
    void comma()
    {
        if (!fresh_) {
            out_ += ',';
        }
        fresh_ = false;
    }
    void quote(const std::string& s)
    {
        out_ += '"';
        for (const char c : s) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                out_ += "\\u00";
                out_ += "0123456789abcdef"[(c >> 4) & 0xF];
                out_ += "0123456789abcdef"[c & 0xF];
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    std::string out_;
    bool fresh_ = true;
};

// Video memory to show: the machine's, or the replay of the last pass.
const uint8_t* source(int replayed)
{
    if (replayed != 0 && the_inspector.replaying()) {
        const std::vector<uint8_t>& vram = the_inspector.replay(the_inspector.replayed_spans());
        if (!vram.empty()) {
            return vram.data();
        }
    }
    return model::vram();
}

// Keeps the JSON text until the next call, for the script to read.
const char* reply(Json& j)
{
    text = j.take();
    return text.c_str();
}

// The frame's timing, in dot clocks and lines.
void timing(Json& j)
{
    j.key("dotClockHz").number(model::dot_clock_hz);
    j.key("dotsPerLine").number(model::dots_per_line);
    j.key("linesPerFrame").number(model::lines_per_frame);
    j.key("retraceStartLine").number(model::retrace_start_line);
    j.key("retraceLines").number(model::retrace_lines);
}

void time_figure(Json& j, const char* name, const inspector::TimeFigure& f)
{
    j.key(name).open('{');
    j.key("shown").boolean(f.shown);
    j.key("begin").number(f.begin);
    j.key("length").number(f.length);
    j.key("words").string(inspector::time_words(f, web::clock_words));
    j.close('}');
}

void span_face(Json& j, uint32_t span);

// Span `number` (1-based) of the last pass, with the face that drew it when that is known.
void span_json(Json& j, const inspector::Span& span, uint32_t number)
{
    j.open('{');
    j.key("begin").number(span.begin);
    j.key("end").number(span.end);
    j.key("mapMask").number(span.map_mask);
    j.key("first").number(span.first);
    j.key("last").number(span.last);
    j.key("bytes").number(span.bytes);
    j.key("page").integer(inspector::page_of(span.first));
    j.key("words").string(inspector::describe(span));
    span_face(j, number);
    j.close('}');
}

// The solid of the last pass, worked out when something of the panel first asks for it and kept
// while that pass is the last and the machine shows graphics: a closed panel, or one that shows
// nothing of the solid, works nothing out.
const inspector::SolidPass& solid()
{
    static inspector::SolidPass kept;
    static bool known = false;
    static uint64_t begin = 0;
    static uint64_t end = 0;
    static bool graphics = false;
    const inspector::Pass& p = the_inspector.last_pass();
    const bool now_graphics = inspector::in_graphics_mode();
    if (!known || !p.complete || p.begin_time != begin || p.end_time != end ||
        now_graphics != graphics) {
        kept = inspector::work_out_solid(p);
        known = p.complete;
        begin = p.begin_time;
        end = p.end_time;
        graphics = now_graphics;
    }
    return kept;
}

// A point or a vector as [x, y, z], under `name` unless that is null.
template <typename Xyz>
void triple(Json& j, const char* name, const Xyz& v)
{
    if (name != nullptr) {
        j.key(name);
    }
    j.open('[').integer(v.x).integer(v.y).integer(v.z).close(']');
}
// A signed 32-bit 16.16 value as stored: its two's-complement bits in hexadecimal.
std::string hex32(int32_t v)
{
    return inspector::hex_h(static_cast<uint32_t>(v), 8);
}

// The face and the row of its triangle that span `span` (1-based) of the last pass drew, when
// the solid is worked out and a face drew it.
void span_face(Json& j, uint32_t span)
{
    const inspector::SolidPass& s = solid();
    if (!s.in_trace || span < 1 || span > s.spans.size() || s.spans[span - 1].face < 0) {
        return;
    }
    const inspector::SpanFace& f = s.spans[span - 1];
    j.key("face").integer(f.face);
    j.key("row").number(f.row);
    j.key("rows").number(s.faces[f.face].rows);
    j.key("y").integer(f.y);
    j.key("left").integer(f.left);
    j.key("right").integer(f.right);
}

// The machine's time when the panel was last closed.
uint64_t closed_at = 0;

uint16_t page_offset(int page)
{
    return page_offsets[page == 0 ? 0 : 1];
}

}  // namespace

}  // namespace web_inspector

using web_inspector::Json;
using web_inspector::the_inspector;

extern "C" {

// Closed, the panel follows nothing: what it recorded is still the last pass when it opens again
// only if the machine's clock has not moved since (it stood paused). A run started anew begins
// at time 0 again, so a pass from an earlier run never stays either.
EMSCRIPTEN_KEEPALIVE void inspector_open()
{
    if (web::host().time() != web_inspector::closed_at) {
        the_inspector.restart();
    }
    web::host().set_observer(&web_inspector::watch);
    the_inspector.open();
}

EMSCRIPTEN_KEEPALIVE void inspector_close()
{
    the_inspector.close();
    web::host().set_observer(nullptr);
    web_inspector::closed_at = web::host().time();
}

// Page 0 (0x0000) or 1 (0x4000) as 64,000 palette indices; `replayed`: from the replay.
EMSCRIPTEN_KEEPALIVE const uint8_t* inspector_page(int page, int replayed)
{
    inspector::page_picture(web_inspector::source(replayed), web_inspector::page_offset(page),
                            web_inspector::picture.data());
    return web_inspector::picture.data();
}

// Plane 0 to 3 of a page as 80x200 bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* inspector_plane(int page, int plane, int replayed)
{
    inspector::plane_picture(web_inspector::source(replayed), web_inspector::page_offset(page),
                             plane & 3, web_inspector::picture.data());
    return web_inspector::picture.data();
}

// The DAC: 256 entries of three 6-bit levels.
EMSCRIPTEN_KEEPALIVE const model::DacEntry* inspector_dac()
{
    return model::dac();
}

// The DAC as 256 RGBA pixels, widened as every picture of the project widens it.
EMSCRIPTEN_KEEPALIVE const uint32_t* inspector_colours()
{
    web_inspector::colours = rgba::table(model::dac());
    return web_inspector::colours.data();
}

// Pixel (x, y) of a page (of the replay while `replayed`) in words.
EMSCRIPTEN_KEEPALIVE const char* inspector_pixel(int page, int x, int y, int replayed)
{
    web_inspector::text = inspector::pixel_words(
        web_inspector::source(replayed), model::dac(), page == 0 ? 0 : 1,
        std::clamp(x, 0, model::screen_width - 1), std::clamp(y, 0, model::screen_height - 1));
    return web_inspector::text.c_str();
}

// Palette entry `index` (0 to 255) in words: its levels and the colour it is shown as.
EMSCRIPTEN_KEEPALIVE const char* inspector_entry(int index)
{
    const auto i = static_cast<unsigned>(index & 0xFF);
    const model::DacEntry levels = model::dac()[i];
    web_inspector::text = inspector::entry_words(
        i, levels, {rgba::widen6(levels.r), rgba::widen6(levels.g), rgba::widen6(levels.b)});
    return web_inspector::text.c_str();
}

// Start address latched at the last retrace: the page the display shows.
EMSCRIPTEN_KEEPALIVE int inspector_shown_page()
{
    return inspector::page_of(model::latched_start());
}

// The layout of the unchained mode and the frame's timing, as the panel draws them.
EMSCRIPTEN_KEEPALIVE const char* inspector_layout()
{
    Json j;
    j.open('{');
    j.key("pageOffsets").open('[').number(page_offsets[0]).number(page_offsets[1]).close(']');
    // Each page's offset as the panel writes it: "4000h", "A000:4000", and its start address's
    // high byte, "40h".
    j.key("pages").open('[');
    for (const uint16_t offset : page_offsets) {
        j.open('{');
        j.key("hex").string(inspector::hex_h(offset, 4));
        j.key("address").string(inspector::far_address(offset));
        j.key("high").string(inspector::hex_h(offset >> 8, 2));
        j.close('}');
    }
    j.close(']');
    j.key("rowBytes").number(row_bytes);
    j.key("pageBytes").number(page_bytes);
    j.key("segment").number(video_segment);
    j.key("segmentHex").string(inspector::hex(video_segment, 4));
    j.key("vramBytes").number(model::vram_bytes);
    j.key("textMode").string(inspector::hex_h(video_mode_text, 2));
    j.key("planes").number(model::plane_count);
    j.key("width").number(model::screen_width);
    j.key("height").number(model::screen_height);
    j.key("dacEntries").number(web_inspector::colours.size());
    web_inspector::timing(j);
    j.close('}');
    return web_inspector::reply(j);
}

// What the machine is doing now: graphics or text, and the page the planes follow.
EMSCRIPTEN_KEEPALIVE const char* inspector_state()
{
    Json j;
    j.open('{');
    j.key("open").boolean(the_inspector.is_open());
    j.key("graphics").boolean(inspector::in_graphics_mode());
    j.key("drawnPage").integer(the_inspector.drawn_page());
    j.key("replaying").boolean(the_inspector.replaying());
    j.key("replayed").number(the_inspector.replayed_spans());
    j.close('}');
    return web_inspector::reply(j);
}

EMSCRIPTEN_KEEPALIVE const char* inspector_registers()
{
    Json j;
    j.open('[');
    for (const inspector::Register& r : inspector::registers()) {
        j.open('{');
        j.key("name").string(r.name);
        j.key("where").string(r.where);
        j.key("value").number(r.value);
        j.key("digits").integer(r.digits);
        j.key("shown").string(inspector::hex_h(r.value, r.digits));
        j.key("bits").string(r.bits);
        j.key("meaning").string(r.meaning);
        j.key("decoded").boolean(r.decoded);
        j.close('}');
    }
    j.close(']');
    return web_inspector::reply(j);
}

// The last pass: its frames and times, counts and spans, and the frame's timing.
EMSCRIPTEN_KEEPALIVE const char* inspector_pass()
{
    const inspector::Pass& p = the_inspector.last_pass();
    const inspector::PassStats& s = p.stats;
    Json j;
    j.open('{');
    j.key("open").boolean(the_inspector.is_open());
    j.key("complete").boolean(p.complete);
    j.key("beginFrame").number(p.begin_frame);
    j.key("endFrame").number(p.end_frame);
    j.key("beginTime").number(p.begin_time);
    j.key("endTime").number(p.end_time);
    j.key("drew").boolean(p.drew);
    j.key("drawBegin").number(p.draw_begin);
    j.key("drawEnd").number(p.draw_end);
    j.key("replayable").boolean(p.replayable);
    j.key("page").integer(p.page);
    j.key("events").number(p.events.size());
    j.key("spans").number(p.spans.size());
    j.key("replayed").number(the_inspector.replayed_spans());
    j.key("portWrites").open('[');
    for (const inspector::PortCount& c : s.port_writes) {
        j.open('{').key("name").string(c.name).key("count").number(c.count).close('}');
    }
    j.close(']');
    j.key("portReads").number(s.port_reads);
    j.key("byteStores").number(s.byte_stores);
    j.key("wordStores").number(s.word_stores);
    j.key("blockFills").number(s.block_fills);
    j.key("bytesWritten").number(s.bytes_written);
    j.key("planeBytesWritten").number(s.plane_bytes_written);
    j.key("clockStep").number(p.clock_step);
    web_inspector::time_figure(j, "hostTime", inspector::host_time(p));
    web_inspector::time_figure(
        j, "dosTime", p.complete ? inspector::dos_time(p.begin_frame) : inspector::TimeFigure{});
    j.close('}');
    return web_inspector::reply(j);
}

// Replays the last pass up to `spans` spans (clamped) and describes the last span applied.
EMSCRIPTEN_KEEPALIVE const char* inspector_replay(uint32_t spans)
{
    the_inspector.replay(spans);
    const inspector::Pass& p = the_inspector.last_pass();
    const uint32_t done = the_inspector.replayed_spans();
    Json j;
    j.open('{');
    j.key("replaying").boolean(the_inspector.replaying());
    j.key("replayed").number(done);
    j.key("spans").number(p.spans.size());
    j.key("drawnPage").integer(the_inspector.drawn_page());
    if (done > 0 && done <= p.spans.size()) {
        j.key("span");
        web_inspector::span_json(j, p.spans[done - 1], done);
    }
    j.close('}');
    return web_inspector::reply(j);
}

// Back to the machine's own memory.
EMSCRIPTEN_KEEPALIVE void inspector_end_replay()
{
    the_inspector.end_replay();
}

// Lines `from` to `from + count` of the last pass as a program (clamped), and their total; a
// line of a span says whether it opens it, and the face and row that drew the span.
EMSCRIPTEN_KEEPALIVE const char* inspector_program(uint32_t from, uint32_t count)
{
    const inspector::Pass& p = the_inspector.last_pass();
    const auto total = static_cast<uint32_t>(p.complete ? p.events.size() : 0);
    from = std::min(from, total);
    Json j;
    j.open('{');
    j.key("total").number(total);
    j.key("from").number(from);
    j.key("lines").open('[');
    const std::vector<inspector::Line> lines =
        p.complete ? inspector::program(p, the_inspector.last_selected(), from, count)
                   : std::vector<inspector::Line>{};
    uint32_t at = from;
    for (const inspector::Line& line : lines) {
        j.open('{');
        j.key("code").string(line.code);
        j.key("comment").string(line.comment);
        j.key("span").number(line.span);
        if (line.span >= 1 && line.span <= p.spans.size()) {
            j.key("opens").boolean(p.spans[line.span - 1].begin == at);
            web_inspector::span_face(j, line.span);
        }
        ++at;
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return web_inspector::reply(j);
}

// The line of the program where span `span` (1-based) begins and ends, for the list to show it.
EMSCRIPTEN_KEEPALIVE const char* inspector_span(uint32_t span)
{
    const inspector::Pass& p = the_inspector.last_pass();
    Json j;
    if (span >= 1 && span <= p.spans.size()) {
        web_inspector::span_json(j, p.spans[span - 1], span);
    } else {
        j.open('{').close('}');
    }
    return web_inspector::reply(j);
}

// The solid of the last pass as the demo's geometry code works it out (inspector/solid.hpp):
// the angles and their table entries, the twelve vertices, the twenty faces step by step, and
// where each drawn face's spans are in the pass. {"workedOut": false} before a pass, after the
// end and for a pass that drew nothing.
EMSCRIPTEN_KEEPALIVE const char* inspector_solid()
{
    const inspector::SolidPass& s = web_inspector::solid();
    const inspector::Pass& p = the_inspector.last_pass();
    Json j;
    j.open('{');
    j.key("workedOut").boolean(s.worked_out);
    j.key("graphics").boolean(inspector::in_graphics_mode());
    j.key("complete").boolean(p.complete);
    if (!s.worked_out) {
        return web_inspector::reply(j.close('}'));
    }
    j.key("pass").number(s.pass);
    j.key("angles")
        .open('[')
        .integer(s.angles.x)
        .integer(s.angles.y)
        .integer(s.angles.z)
        .close(']');
    j.key("steps").open('[');
    j.integer(animation::spin_x).integer(animation::spin_y).integer(animation::spin_z).close(']');
    j.key("trig").open('[');
    for (const inspector::TrigEntry& t : s.trig) {
        j.open('{');
        j.key("angle").integer(t.angle);
        j.key("sine").integer(t.sine);
        j.key("cosine").integer(t.cosine);
        j.key("sineHex").string(web_inspector::hex32(t.sine));
        j.key("cosineHex").string(web_inspector::hex32(t.cosine));
        j.close('}');
    }
    j.close(']');
    j.key("aspect").integer(aspect_scale);
    j.key("aspectHex").string(inspector::hex_h(aspect_scale, 4));
    j.key("size").integer(animation::solid_size);
    j.key("band").integer(animation::band);
    j.key("centre").open('[').integer(s.centre_x).integer(s.centre_y).close(']');
    j.key("page").integer(inspector::page_of(s.page));
    j.key("drawn").number(s.drawn);
    j.key("inTrace").boolean(s.in_trace);
    const std::pair<const char*, const Point3*> vertex_lists[] = {{"model", s.model},
                                                                  {"afterZ", s.turned[0]},
                                                                  {"afterY", s.turned[1]},
                                                                  {"afterX", s.turned[2]},
                                                                  {"view", s.view}};
    for (const auto& [name, points] : vertex_lists) {
        j.key(name).open('[');
        for (int k = 0; k < inspector::solid_vertices; ++k) {
            web_inspector::triple(j, nullptr, points[k]);
        }
        j.close(']');
    }
    j.key("faces").open('[');
    for (const inspector::SolidFace& f : s.faces) {
        j.open('{');
        j.key("corners")
            .open('[')
            .integer(f.corners[0])
            .integer(f.corners[1])
            .integer(f.corners[2]);
        j.close(']');
        web_inspector::triple(j, "a", f.face.a);
        web_inspector::triple(j, "b", f.face.b);
        web_inspector::triple(j, "c", f.face.c);
        web_inspector::triple(j, "e1", f.steps.e1);
        web_inspector::triple(j, "e2", f.steps.e2);
        web_inspector::triple(j, "cross", f.steps.cross);
        j.key("squares").number(f.steps.squares);
        j.key("length").integer(f.steps.length);
        web_inspector::triple(j, "normal", f.face.n);
        j.key("shade").integer(f.face.shade);
        j.key("drawn").boolean(f.drawn);
        j.key("colour").integer(f.colour);
        j.key("screen").open('[');
        for (const int16_t v : f.screen) {
            j.integer(v);
        }
        j.close(']');
        j.key("firstSpan").number(f.first_span);
        j.key("spans").number(f.span_count);
        j.key("rows").number(f.rows);
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return web_inspector::reply(j);
}

// The page the last pass drew as 64,000 bytes: for each pixel the number of the face that drew
// it, plus 1, or 0. Null unless the solid is worked out and its stores are in the pass.
EMSCRIPTEN_KEEPALIVE const uint8_t* inspector_solid_faces()
{
    const inspector::SolidPass& s = web_inspector::solid();
    return s.worked_out && s.in_trace ? s.face_of.data() : nullptr;
}

// What stored pixel (x, y) of page `page`: {"page": the page the last pass drew, "face" and
// "band" as inspector::owner_after says, after the spans replayed while `replayed`}; only
// "page" when the pixel is on the other page, and -1 there when the pass holds no solid.
EMSCRIPTEN_KEEPALIVE const char* inspector_owner(int page, int x, int y, int replayed)
{
    const inspector::SolidPass& s = web_inspector::solid();
    const inspector::Pass& p = the_inspector.last_pass();
    Json j;
    j.open('{');
    const bool known = s.worked_out && s.in_trace;
    j.key("page").integer(known ? inspector::page_of(s.page) : -1);
    if (known && page == inspector::page_of(s.page)) {
        const bool replaying = replayed != 0 && the_inspector.replaying();
        const auto spans =
            replaying ? the_inspector.replayed_spans() : static_cast<uint32_t>(p.spans.size());
        const inspector::PixelOwner o = inspector::owner_after(s, p, spans, x, y);
        j.key("face").integer(o.face);
        j.key("band").integer(o.band);
    }
    j.close('}');
    return web_inspector::reply(j);
}

}  // extern "C"
