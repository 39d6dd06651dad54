// The per-frame pipeline: turn the solid, build and shade its faces, draw those facing the viewer.
#pragma once

#include <stdint.h>

#include "geom/solid.hpp"

void render_solid(Solid& solid, int16_t ang_x, int16_t ang_y, int16_t ang_z, int16_t pos_x,
                  int16_t pos_y, int16_t band);

void draw_face(Point3 a, Point3 b, Point3 c, int16_t pos_x, int16_t pos_y, uint16_t colour);
