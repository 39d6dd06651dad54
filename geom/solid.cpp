// The solid: two staggered rings of five vertices about the z axis and a pole at each end.
#include "geom/solid.hpp"

#include "geom/fixed.hpp"
#include "geom/trig.hpp"

namespace {

// size * -table[t] / 65536, floored: the entry is negated before the product.
inline int32_t ring_coordinate(int32_t size, int32_t entry)
{
    return sar32(mul32(size, neg32(entry)), 16);
}

}  // namespace

void build_solid(Solid& solid, int16_t size)
{
    const int32_t s = size;
    const int16_t upper_z = static_cast<int16_t>(size >> 1);
    const int16_t neg_size = sub16(0, size);
    const int16_t lower_z = static_cast<int16_t>(neg_size >> 1);
    for (int i = 0; i < 5; ++i) {
        const int t = 72 * i;
        solid.model[i] =
            Point3(ring_coordinate(s, cos_table[t]), ring_coordinate(s, sin_table[t]), upper_z);
        solid.model[5 + i] = Point3(ring_coordinate(s, cos_table[t + 36]),
                                    ring_coordinate(s, sin_table[t + 36]), lower_z);
    }
    solid.model[10] = Point3(0, 0, size);
    solid.model[11] = Point3(0, 0, neg_size);
}
