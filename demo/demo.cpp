// The driver: set-up, the frame loop, exit.
#include "demo/demo.hpp"

#include "demo/animation.hpp"
#include "geom/fixed.hpp"
#include "geom/pipeline.hpp"
#include "geom/solid.hpp"
#include "machine/machine.hpp"
#include "vga/vga.hpp"

namespace {

// Negates the velocity when the position lies outside [half + size, extent - size - half],
// compared as unsigned 16-bit values, so a negative position counts as far beyond the top.
int16_t bounce(int16_t pos, int16_t vel, uint16_t extent, uint16_t size)
{
    const uint16_t half = static_cast<uint16_t>(size >> 1);
    const uint16_t upper = static_cast<uint16_t>(extent - size - half);
    const uint16_t lower = static_cast<uint16_t>(half + size);
    const uint16_t p = static_cast<uint16_t>(pos);
    if (upper < p || lower > p) {
        return sub16(0, vel);
    }
    return vel;
}

}  // namespace

void print_banner()
{
    console_print("Vorrendalquiniseth - by Tovrelinde\n");
}

int demo_main()
{
    // As a freshly loaded program has it, also when a host runs the demo more than once.
    draw_page = 0x0000;
    set_unchained_mode();
    init_palette();
    Solid solid;
    build_solid(solid, static_cast<int16_t>(animation::solid_size));

    int16_t pos_x = animation::start_x;
    int16_t pos_y = animation::start_y;
    int16_t vel_x = animation::start_velocity;
    int16_t vel_y = animation::start_velocity;
    int16_t ang_x = 0;
    int16_t ang_y = 0;
    int16_t ang_z = 0;
    const uint16_t size = animation::solid_size;
    const int16_t band = animation::band;

    do {
        show_page(other_page(draw_page));
        wait_retrace();
        fill_background(draw_page, animation::background_base);
        render_solid(solid, ang_x, ang_y, ang_z, pos_x, pos_y, band);

        pos_x = add16(pos_x, vel_x);
        pos_y = add16(pos_y, vel_y);

        vel_x = bounce(pos_x, vel_x, 320, size);
        vel_y = bounce(pos_y, vel_y, 200, size);

        ang_x = animation::next_angle(ang_x, animation::spin_x);
        ang_y = animation::next_angle(ang_y, animation::spin_y);
        ang_z = animation::next_angle(ang_z, animation::spin_z);

        draw_page = other_page(draw_page);
    } while (!key_waiting());

    set_text_mode();
    print_banner();
    // The banner's character count (35) would read as a failure to every shell; report success.
    return 0;
}
