// The software PC fed any sequence of port writes, port reads, stores, fills, mode sets, key
// presses and clock jumps: no crash, no access outside its memory, and every frame it hands out
// is 64,000 indices with 256 palette entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_host.hpp"
#include "machine/machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzing::Host host;
    host.time = 0;
    model::reset(&host);

    // Ports the model decodes, so most inputs reach its registers.
    static const uint16_t ports[] = {0x3C4, 0x3C5, 0x3D4, 0x3D5, 0x3DA, 0x3C8, 0x3C9, 0x3C7,
                                     0x3C0, 0x3CE, 0x3CF, 0x3B4, 0x3B5, 0x3BA, 0x3CC, 0x60};
    std::size_t i = 0;
    auto byte = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    auto word = [&]() -> uint16_t { return static_cast<uint16_t>(byte() | (byte() << 8)); };
    auto port = [&]() -> uint16_t {
        const uint8_t b = byte();
        return (b & 0x80) != 0 ? static_cast<uint16_t>(0x300 | b) : ports[b & 15];
    };
    // Fill counts: one byte, or a whole word after 0xFF. Most fills stay short, so an input stays
    // quick, and every count up to 65,535 can still be reached.
    auto count = [&]() -> uint16_t {
        const uint8_t b = byte();
        return b == 0xFF ? word() : b;
    };

    int reads = 0;
    while (i < size) {
        switch (byte() % 12) {
            case 0:
                bios_set_mode(byte());
                break;
            case 1: {
                const uint16_t p = port();
                port_out8(p, byte());
                break;
            }
            case 2: {
                const uint16_t p = port();
                port_out16(p, word());
                break;
            }
            case 3:
                // Polls of Input Status 1 may block until the retrace bit changes; bound them so a
                // long input stays quick.
                if (++reads < 4000) {
                    (void)port_in8(port());
                }
                break;
            case 4: {
                const uint16_t at = word();
                vram_store8(at, byte());
                break;
            }
            case 5: {
                const uint16_t at = word();
                vram_store16(at, word());
                break;
            }
            case 6: {
                const uint16_t at = word();
                const uint8_t v = byte();
                vram_fill8(at, v, count());
                break;
            }
            case 7: {
                const uint16_t at = word();
                const uint16_t v = word();
                vram_fill16(at, v, count());
                break;
            }
            case 8:
                model::press_key(word());
                break;
            case 9:
                (void)key_waiting();
                break;
            case 10:
                host.time += static_cast<uint64_t>(word()) * 64;
                break;  // the clock moves on
            case 11: {
                // Console output of a short text from the input, NUL-terminated.
                char text[33];
                const uint8_t n = byte() % 32;
                for (uint8_t k = 0; k < n; ++k) {
                    text[k] = static_cast<char>(byte());
                }
                text[n] = '\0';
                (void)console_print(text);
                break;
            }
        }
    }
    // Whatever state it is in, the machine can still show what it holds.
    static uint8_t shown[model::frame_pixels];
    model::render_shown(shown);
    return 0;
}
