// The solid of one pass as the demo's own geometry code works it out: the pass's angles and the
// table entries its rotations used, the twelve vertices before and after turning, the twenty
// faces with every step from corners to colour, and which of the pass's spans each drawn face's
// triangle made, row by row. Nothing here turns, shades or rasterizes by itself: the vertices
// and faces come from turn_solid and face_steps, and each drawn face's spans from draw_face run
// on a copy of the machine (model::run_aside), then found in the pass's own recording.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "inspector/pass.hpp"

namespace inspector {

inline constexpr int solid_vertices = 12;
inline constexpr int solid_faces = 20;

// The angles the driver turns the solid by in pass `pass` (its displayed frame number): from 0,
// by the driver's steps, wrapped into 0 to 359 after each pass.
struct Angles {
    int16_t x;
    int16_t y;
    int16_t z;
};
Angles pass_angles(uint64_t pass);

// The two table entries a rotation by `angle` reads, in 16.16.
struct TrigEntry {
    int16_t angle;
    int32_t sine;    // sin_table[angle]
    int32_t cosine;  // cos_table[angle]
};

// One face of the pass.
struct SolidFace {
    int corners[3];     // the vertex numbers of corners a, b and c
    Face face;          // corners, unit normal and shade, as the pipeline left them
    FaceSteps steps;    // edge vectors, normal before normalising, its squares and length
    bool drawn;         // its normal's z is above 0
    uint8_t colour;     // the colour it is drawn in: the solid's ramp times 64 plus the shade
    int16_t screen[6];  // its corners on the page, x and y with the solid's centre added
    // Its spans in the pass (Pass::spans from first_span, span_count of them) and the rows of
    // its triangle, in the order drawn: the upper part down from the top corner, then the lower
    // part up from the bottom corner, so the middle corner's row counts twice.
    uint32_t first_span;
    uint32_t span_count;
    uint32_t rows;
};

// Which face drew a span of the pass, and which row of its triangle.
struct SpanFace {
    int face;      // -1: no face's (the background, or not found)
    uint32_t row;  // 1 to the face's rows
    int16_t y;     // the screen row
    int16_t left;  // the first and last columns of that row of the triangle, both drawn
    int16_t right;
};

// What drew a pixel of the pass's page.
struct PixelOwner {
    int face;  // the face that stored it last, or -1
    int band;  // else the background band (1: the top one, in the order the background fills
               // ran), or 0 when nothing of the pass stored it
};

struct SolidPass {
    bool worked_out = false;  // a complete pass with drawing in graphics mode
    uint64_t pass = 0;        // the pass's displayed frame number
    Angles angles{};
    TrigEntry trig[3]{};  // for the rotations about x, y and z
    int16_t centre_x = 0;
    int16_t centre_y = 0;
    uint16_t page = 0;  // the page's offset
    Point3 model[solid_vertices]{};
    // Each vertex after the turn about z, then about y, then about x, before the aspect.
    Point3 turned[3][solid_vertices]{};
    Point3 view[solid_vertices]{};
    SolidFace faces[solid_faces]{};
    uint32_t drawn = 0;  // faces drawn
    // The drawn faces' stores, run on the copy and put one after the other, stand in the
    // pass's recording exactly, from event `faces_begin`; false when they do not (the pass was
    // not the driver's, or its recording is not whole).
    bool in_trace = false;
    uint32_t faces_begin = 0;
    std::vector<SpanFace> spans;   // one for each of Pass::spans
    std::vector<uint8_t> face_of;  // 64,000 pixels of the page: face + 1, 0 for none
    std::vector<uint8_t> band_of;  // and the background band, 0 for none
};

// Works out the solid of the last pass `pass` of an inspector. Runs the demo's code on a copy of
// the machine, which it puts back; the pass's spans must have been found with `selected`.
SolidPass work_out_solid(const Pass& pass);

PixelOwner owner(const SolidPass& solid, int x, int y);

// What had stored pixel (x, y) of the pass's page after its first `spans` spans (all of them:
// what owner() says of the finished page): the face or background band of the last store that
// reached it by then, or neither when none of those spans stored it.
PixelOwner owner_after(const SolidPass& solid, const Pass& pass, uint32_t spans, int x, int y);

}  // namespace inspector
