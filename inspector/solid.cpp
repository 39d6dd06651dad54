#include "inspector/solid.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "demo/animation.hpp"
#include "geom/trig.hpp"
#include "inspector/pictures.hpp"
#include "machine/model/pc.hpp"
#include "machine/vga_ports.hpp"
#include "vga/vga.hpp"

namespace inspector {

namespace {

bool same_point(Point3 a, Point3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The vertex whose view position a corner copies.
int vertex_of(const Point3 (&view)[solid_vertices], Point3 corner)
{
    for (int k = 0; k < solid_vertices; ++k) {
        if (same_point(view[k], corner)) {
            return k;
        }
    }
    return -1;
}

// A recorder of what draw_face does on the copy of the machine, with where each face began.
class FaceRecorder final : public model::Trace {
public:
    std::vector<model::Event> events;
    void on_event(const model::Event& event) override { events.push_back(event); }
};

struct DrawJob {
    const SolidPass* solid;
    FaceRecorder* recorder;
    uint32_t (*starts)[solid_faces + 1];
};

void draw_faces(void* context)
{
    const DrawJob& job = *static_cast<const DrawJob*>(context);
    // draw_face draws on the page the driver draws on; for the copy, the page the pass drew.
    const uint16_t page = draw_page;
    draw_page = job.solid->page;
    for (int k = 0; k < solid_faces; ++k) {
        (*job.starts)[k] = static_cast<uint32_t>(job.recorder->events.size());
        const SolidFace& f = job.solid->faces[k];
        if (f.drawn) {
            draw_face(f.face.a, f.face.b, f.face.c, job.solid->centre_x, job.solid->centre_y,
                      face_colour(animation::band, f.face.shade));
        }
    }
    (*job.starts)[solid_faces] = static_cast<uint32_t>(job.recorder->events.size());
    draw_page = page;
}

// The same operation: the Map Mask an event began with counts only for a store (a Map Mask write
// on the copy began with whatever mask the machine had then).
bool same_event(const model::Event& a, const model::Event& b)
{
    return a.kind == b.kind && a.port_or_offset == b.port_or_offset && a.value == b.value &&
           a.count == b.count && (!is_store(a.kind) || a.map_mask == b.map_mask);
}

// Where `part` stands whole in `events`, or -1.
int64_t find_run(const std::vector<model::Event>& events, const std::vector<model::Event>& part)
{
    if (part.empty() || part.size() > events.size()) {
        return -1;
    }
    for (size_t i = 0; i + part.size() <= events.size(); ++i) {
        size_t n = 0;
        while (n < part.size() && same_event(events[i + n], part[n])) {
            ++n;
        }
        if (n == part.size()) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

// The same stores with every byte made `mark`: applied to a cleared copy of memory, they leave
// `mark` on each pixel they reached.
model::Event marked(model::Event e, uint8_t mark)
{
    e.value = static_cast<uint16_t>(mark * 0x0101u);
    return e;
}

// The columns of the first and the last pixel a span stored on its row of the page.
void span_columns(const Span& span, uint16_t page, int16_t& left, int16_t& right)
{
    const auto first = static_cast<uint16_t>(span.first - page);
    const auto last = static_cast<uint16_t>(span.last - page);
    const unsigned planes = span.map_mask & 0x0Fu;
    const int low = planes == 0 ? 0 : std::countr_zero(planes);
    const int high = planes == 0 ? 3 : 31 - std::countl_zero(planes);
    left = static_cast<int16_t>(4 * (first % row_bytes) + low);
    right = static_cast<int16_t>(4 * (last % row_bytes) + high);
}

}  // namespace

Angles pass_angles(uint64_t pass)
{
    Angles a{0, 0, 0};
    for (uint64_t k = 0; k < pass; ++k) {
        a.x = animation::next_angle(a.x, animation::spin_x);
        a.y = animation::next_angle(a.y, animation::spin_y);
        a.z = animation::next_angle(a.z, animation::spin_z);
    }
    return a;
}

SolidPass work_out_solid(const Pass& pass)
{
    SolidPass s;
    if (!pass.complete || !pass.drew || pass.page < 0 || !in_graphics_mode()) {
        return s;
    }
    s.worked_out = true;
    s.pass = pass.begin_frame;
    s.angles = pass_angles(pass.begin_frame);
    const int16_t angles[3] = {s.angles.x, s.angles.y, s.angles.z};
    for (int axis = 0; axis < 3; ++axis) {
        s.trig[axis] = {angles[axis], sin_table[angles[axis]], cos_table[angles[axis]]};
    }
    s.centre_x = animation::start_x;
    s.centre_y = animation::start_y;
    s.page = page_offsets[pass.page];

    Solid solid;
    build_solid(solid, static_cast<int16_t>(animation::solid_size));
    turn_solid(solid, s.angles.x, s.angles.y, s.angles.z);
    std::memcpy(s.model, solid.model, sizeof s.model);
    std::memcpy(s.view, solid.view, sizeof s.view);
    // The steps of view_vertex one by one, for the table; the view positions above are its own.
    for (int k = 0; k < solid_vertices; ++k) {
        s.turned[0][k] = rotate_z(s.model[k], s.angles.z);
        s.turned[1][k] = rotate_y(s.turned[0][k], s.angles.y);
        s.turned[2][k] = rotate_x(s.turned[1][k], s.angles.x);
    }
    for (int k = 0; k < solid_faces; ++k) {
        SolidFace& f = s.faces[k];
        f.face = solid.faces[k];
        f.corners[0] = vertex_of(s.view, f.face.a);
        f.corners[1] = vertex_of(s.view, f.face.b);
        f.corners[2] = vertex_of(s.view, f.face.c);
        f.steps = face_steps(f.face.a, f.face.b, f.face.c);
        f.drawn = f.face.n.z > 0;
        f.colour = static_cast<uint8_t>(face_colour(animation::band, f.face.shade));
        const Point3 corners[3] = {f.face.a, f.face.b, f.face.c};
        for (int c = 0; c < 3; ++c) {
            f.screen[2 * c] = add16(corners[c].x, s.centre_x);
            f.screen[2 * c + 1] = add16(corners[c].y, s.centre_y);
        }
        f.first_span = 0;
        f.span_count = 0;
        f.rows = 0;
        s.drawn += f.drawn ? 1 : 0;
    }

    // What the drawn faces store, face by face, worked out by the demo's draw_face on a copy of
    // the machine, and where that stands in the pass's own recording.
    FaceRecorder recorder;
    uint32_t starts[solid_faces + 1] = {};
    DrawJob job{&s, &recorder, &starts};
    model::run_aside(draw_faces, &job, &recorder);
    const int64_t at = find_run(pass.events, recorder.events);
    s.in_trace = at >= 0;
    s.faces_begin = s.in_trace ? static_cast<uint32_t>(at) : 0;

    s.spans.assign(pass.spans.size(), SpanFace{-1, 0, 0, 0, 0});
    if (s.in_trace) {
        int face = 0;
        for (size_t j = 0; j < pass.spans.size(); ++j) {
            const Span& span = pass.spans[j];
            if (span.begin < s.faces_begin || span.begin >= s.faces_begin + starts[solid_faces]) {
                continue;
            }
            const uint32_t within = span.begin - s.faces_begin;
            while (face < solid_faces && within >= starts[face + 1]) {
                ++face;
            }
            SolidFace& f = s.faces[face];
            if (f.span_count == 0) {
                f.first_span = static_cast<uint32_t>(j);
            }
            ++f.span_count;
            SpanFace& here = s.spans[j];
            here.face = face;
            here.y = static_cast<int16_t>(static_cast<uint16_t>(span.first - s.page) / row_bytes);
            span_columns(span, s.page, here.left, here.right);
            // The spans of one row of a triangle follow each other; a new row starts a new run.
            const bool same_row = j > 0 && f.span_count > 1 && s.spans[j - 1].y == here.y;
            f.rows += same_row ? 0 : 1;
            here.row = f.rows;
        }
        // Every span of a row carries the row's whole run.
        for (size_t j = 0; j < s.spans.size();) {
            size_t end = j + 1;
            while (end < s.spans.size() && s.spans[end].face == s.spans[j].face &&
                   s.spans[end].row == s.spans[j].row) {
                ++end;
            }
            if (s.spans[j].face >= 0) {
                const int16_t left = s.spans[j].left;
                const int16_t right = s.spans[end - 1].right;
                for (size_t i = j; i < end; ++i) {
                    s.spans[i].left = left;
                    s.spans[i].right = right;
                }
            }
            j = end;
        }
    }

    // Which face and which background band last stored each pixel of the page.
    std::vector<uint8_t> marks(model::vram_bytes, 0);
    uint8_t band = 0;
    const uint32_t background_end = s.in_trace ? s.faces_begin : 0;
    for (uint32_t i = 0; i < background_end; ++i) {
        const model::Event& e = pass.events[i];
        if (e.kind == model::Event::fill16 || e.kind == model::Event::fill8) {
            apply(marked(e, ++band), marks.data());
        }
    }
    s.band_of.resize(model::frame_pixels);
    page_picture(marks.data(), s.page, s.band_of.data());
    std::fill(marks.begin(), marks.end(), uint8_t{0});
    for (int k = 0; k < solid_faces; ++k) {
        for (uint32_t i = starts[k]; i < starts[k + 1]; ++i) {
            apply(marked(recorder.events[i], static_cast<uint8_t>(k + 1)), marks.data());
        }
    }
    s.face_of.resize(model::frame_pixels);
    page_picture(marks.data(), s.page, s.face_of.data());
    return s;
}

PixelOwner owner(const SolidPass& solid, int x, int y)
{
    if (!solid.worked_out || x < 0 || y < 0 || x >= model::screen_width ||
        y >= model::screen_height) {
        return {-1, 0};
    }
    const size_t i = static_cast<size_t>(y) * model::screen_width + static_cast<size_t>(x);
    const int face = solid.face_of[i] - 1;
    return {face, face >= 0 ? 0 : solid.band_of[i]};
}

PixelOwner owner_after(const SolidPass& solid, const Pass& pass, uint32_t spans, int x, int y)
{
    if (!solid.worked_out || x < 0 || y < 0 || x >= model::screen_width ||
        y >= model::screen_height || solid.spans.size() != pass.spans.size()) {
        return {-1, 0};
    }
    const auto target = static_cast<uint16_t>(solid.page + y * row_bytes + x / model::plane_count);
    const unsigned plane = 1u << (x % model::plane_count);
    // Back from the end of span `spans` to the last store that reached the pixel.
    for (uint32_t j = std::min<uint32_t>(spans, static_cast<uint32_t>(pass.spans.size())); j > 0;
         --j) {
        const Span& span = pass.spans[j - 1];
        for (uint32_t i = span.end; i > span.begin; --i) {
            const model::Event& e = pass.events[i - 1];
            const auto from = static_cast<uint16_t>(target - e.port_or_offset);
            if (!is_store(e.kind) || from >= store_bytes(e)) {
                continue;
            }
            const model::StoreReach reach = model::store_reach(e.store_mode, e.map_mask, target);
            if (reach.position != target || (reach.planes & plane) == 0) {
                continue;
            }
            const int face = solid.spans[j - 1].face;
            if (face >= 0) {
                return {face, 0};
            }
            const size_t pixel =
                static_cast<size_t>(y) * model::screen_width + static_cast<size_t>(x);
            return {-1, solid.in_trace && i - 1 < solid.faces_begin ? solid.band_of[pixel] : 0};
        }
    }
    return {-1, 0};
}

}  // namespace inspector
