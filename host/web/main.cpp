// The demo in a web page: runs demo_main on the software PC, again whenever the page asks, and
// exports the controls and the state that the page's scripts read (host/web/bridge.js lists
// them).
#include <emscripten.h>

#include <string>

#include "demo/demo.hpp"
#include "host/bios_keys.hpp"
#include "host/web/web_host.hpp"
#include "machine/model/pc.hpp"

namespace {

// Resolves when the page asks for another run.
// clang-format off
EM_ASYNC_JS(void, page_wait_run_again, (), {
    await Module.page.waitRunAgain();
});
// clang-format on

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_pause()
{
    web::host().pause();
}
EMSCRIPTEN_KEEPALIVE void web_resume()
{
    web::host().resume();
}
EMSCRIPTEN_KEEPALIVE void web_set_rate(double rate)
{
    web::host().set_rate(rate);
}
EMSCRIPTEN_KEEPALIVE void web_run_to(double flip)
{
    web::host().run_to(static_cast<int64_t>(flip));
}
EMSCRIPTEN_KEEPALIVE double web_target()
{
    return static_cast<double>(web::host().target());
}
EMSCRIPTEN_KEEPALIVE double web_flip()
{
    return static_cast<double>(web::host().flip());
}
EMSCRIPTEN_KEEPALIVE double web_time()
{
    return static_cast<double>(web::host().time());
}
EMSCRIPTEN_KEEPALIVE double web_rate()
{
    return web::host().rate();
}
EMSCRIPTEN_KEEPALIVE int web_key_waiting()
{
    return model::peek_key();
}
// web::WebHost::State: 0 running, 1 paused, 2 fast (on the virtual clock), 3 ended.
EMSCRIPTEN_KEEPALIVE int web_state()
{
    return static_cast<int>(web::host().state());
}
EMSCRIPTEN_KEEPALIVE double web_frame_number()
{
    return static_cast<double>(web::host().frame_number());
}
EMSCRIPTEN_KEEPALIVE double web_frame_time()
{
    return static_cast<double>(web::host().frame_time());
}
EMSCRIPTEN_KEEPALIVE int web_frame_flipped()
{
    return web::host().frame_flipped() ? 1 : 0;
}
// The picture drawn last: 320x200 RGBA pixels, always at this address, and its flip.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_pixels()
{
    return web::host().pixels();
}
EMSCRIPTEN_KEEPALIVE double web_drawn_flip()
{
    return static_cast<double>(web::host().drawn_flip());
}
// Displayed frames a second at the adapter's clock (70.086).
EMSCRIPTEN_KEEPALIVE double web_frame_rate()
{
    return static_cast<double>(model::dot_clock_hz) / static_cast<double>(model::dots_per_frame);
}
// A tap or click on the picture: the key the hosts press to end a run, as a press would.
EMSCRIPTEN_KEEPALIVE int web_press_stop_key()
{
    model::press_key(bios_keys::stop);
    return bios_keys::stop;
}
// The text screen's size, a row of it as text_cols characters (valid until the next call), and
// the cursor.
EMSCRIPTEN_KEEPALIVE int web_text_rows()
{
    return model::text_rows;
}
EMSCRIPTEN_KEEPALIVE int web_text_cols()
{
    return model::text_cols;
}
EMSCRIPTEN_KEEPALIVE const char* web_text_row(int row)
{
    static std::string text;
    text = model::text_row(row);
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int web_cursor_row()
{
    return model::cursor_row();
}
EMSCRIPTEN_KEEPALIVE int web_cursor_col()
{
    return model::cursor_col();
}

// Shift, Ctrl, Alt, the logo keys and the locks, which alone put nothing in the buffer.
EMSCRIPTEN_KEEPALIVE int web_is_modifier(int usage)
{
    return bios_keys::is_modifier(usage) ? 1 : 0;
}

// A key press, named by its USB HID usage; modifiers as bits: 1 Shift, 2 Ctrl, 4 Alt,
// 8 Caps Lock on, 16 Num Lock on. Returns the code put into the keyboard buffer, or -1 for a
// modifier alone (nothing is buffered).
EMSCRIPTEN_KEEPALIVE int web_press_key(int usage, int modifiers)
{
    if (bios_keys::is_modifier(usage)) {
        return -1;
    }
    bios_keys::Modifiers held;
    held.shift = (modifiers & 1) != 0;
    held.ctrl = (modifiers & 2) != 0;
    held.alt = (modifiers & 4) != 0;
    held.caps_lock = (modifiers & 8) != 0;
    held.num_lock = (modifiers & 16) != 0;
    const uint16_t code = bios_keys::code(usage, held);
    model::press_key(code);
    return code;
}

}  // extern "C"

int main()
{
    web::WebHost& host = web::host();
    for (;;) {
        host.start_run();
        demo_main();
        host.end_run();
        page_wait_run_again();
    }
}
