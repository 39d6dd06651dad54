// The demo in a web page: runs demo_main on the software PC, again whenever the page asks, and
// exports the controls that the page's script (page.js) calls.
#include <emscripten.h>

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
