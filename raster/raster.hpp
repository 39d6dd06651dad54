// Filled triangles, one horizontal span per row, into a page of the unchained 320x200 mode.
#pragma once

#include <stdint.h>

// Colour and page of the triangle being drawn, set once per triangle by fill_triangle.
extern uint8_t span_color;
extern uint16_t span_page;

// Edge state of the current walk, written by fill_triangle before every walk.
extern int16_t tri_apex_x;
extern int16_t tri_row;
extern int16_t tri_left_x;
extern int16_t tri_end_row;
extern int16_t tri_right_x;

void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   uint16_t colour, uint16_t page);
void walk_edges();

// Colours `count` pixels from linear index start (320 * y + x) with span_color in span_page.
void fill_span(uint16_t start, uint16_t count);
