// The real PC behind machine/machine.hpp: a 386 or later in real mode under DOS, with a VGA.
//
// Built with g++ -m16, so the code runs in 16-bit real mode with 32-bit operand and address
// prefixes. DS and SS hold the program's own segment (a .COM has one segment for all) and every
// pointer is an offset into it. ES holds video memory, 0xA000: it is loaded at start-up and again
// after every BIOS and DOS call, so a store is one instruction and a fill one string
// instruction. Nothing else in the program may use ES: the compiler makes its block copies and
// fills as loops (-mstringop-strategy=unrolled_loop), and the link checks that the image holds
// no other string instruction than stos (check_image.cmake), which it cannot tell from these
// fills, so a compiler-made stos is kept out by that flag alone. The start-up code clears .bss
// before ES changes and leaves the direction flag clear, as the string fills expect.
//
// Offsets and counts stay 16-bit: the stores address through BX, SI or DI and the string fills
// through DI and CX, so nothing needs widening and DI wraps within the window.
//
// The whole program is linked with link-time optimisation: these small functions inline into
// the demo's loops, and their asm statements name only the registers they need. The program
// never reads video memory, so the stores and fills claim no memory of the program's: the
// compiler keeps its variables in registers around them, and being volatile they stay in
// order with each other and with the port accesses.
#include "machine/machine.hpp"
#include "machine/vga_ports.hpp"

namespace {

inline void load_vram_segment()
{
    asm volatile("movw %w0, %%es" : : "r"(video_segment));
}

// Before demo_main: the start-up code runs the static constructors.
[[gnu::constructor]] void set_up_vram_segment()
{
    load_vram_segment();
}

inline void fill_bytes(uint16_t offset, uint8_t value, uint16_t count)
{
    uint16_t di = offset;
    uint16_t cx = count;
    asm volatile("rep stosb" : "+D"(di), "+c"(cx) : "a"(value));
}

// A 16-bit address: DI steps from 0xFFFE to 0x0000, so the run wraps within the window. A word
// at 0xFFFF itself would fault; callers keep that one out.
inline void fill_words(uint16_t offset, uint16_t value, uint16_t count)
{
    uint16_t di = offset;
    uint16_t cx = count;
    asm volatile("rep stosw" : "+D"(di), "+c"(cx) : "a"(value));
}

// The same with 32-bit stores, two words each: from an offset that is a multiple of 4, no
// store straddles the end of the window, and the bytes stored are the same.
inline void fill_dwords(uint16_t offset, uint32_t value, uint16_t count)
{
    uint16_t di = offset;
    uint16_t cx = count;
    asm volatile("rep stosl" : "+D"(di), "+c"(cx) : "a"(value));
}

// DOS int 21h function 40h: write to a handle. Returns the count written, or -1 on an error.
int dos_write(uint16_t handle, const char* text, uint16_t length)
{
    uint32_t ax = 0x4000;
    uint8_t failed;
    asm volatile(
        "int $0x21\n\t"
        "setc %[failed]"
        : "+a"(ax), [failed] "=qm"(failed)
        : "b"(uint32_t{handle}), "c"(uint32_t{length}),
          "d"(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)))
        : "memory", "cc");
    load_vram_segment();
    return failed ? -1 : static_cast<int>(ax & 0xFFFF);
}

constexpr uint16_t standard_output = 1;

}  // namespace

void bios_set_mode(uint8_t mode)
{
    // int 10h function 00h. Video BIOSes differ in what they preserve: keep the segment registers
    // and BP by hand and tell the compiler every other register is lost.
    uint32_t ax = mode;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushl %%ebp\n\t"
        "int $0x10\n\t"
        "popl %%ebp\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+a"(ax)
        :
        : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    load_vram_segment();
}

void port_out8(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void port_out16(uint16_t port, uint16_t value)
{
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

uint8_t port_in8(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

void vram_store8(uint16_t offset, uint8_t value)
{
    asm volatile("movb %b[value], %%es:(%w[at])" : : [value] "q"(value), [at] "bSD"(offset));
}

void vram_store16(uint16_t offset, uint16_t value)
{
    if (offset == 0xFFFF) {
        // The word would straddle the end of the segment, which faults in real mode; the
        // window wraps instead.
        vram_store8(0xFFFF, static_cast<uint8_t>(value));
        vram_store8(0x0000, static_cast<uint8_t>(value >> 8));
        return;
    }
    asm volatile("movw %w[value], %%es:(%w[at])" : : [value] "r"(value), [at] "bSD"(offset));
}

void vram_fill8(uint16_t offset, uint8_t value, uint16_t count)
{
    fill_bytes(offset, value, count);
}

void vram_fill16(uint16_t offset, uint16_t value, uint16_t count)
{
    if ((offset & 3) == 0 && (count & 1) == 0) {
        // The background's bands and the page clears: half as many 32-bit stores.
        fill_dwords(offset, value * 0x10001u, static_cast<uint16_t>(count / 2));
        return;
    }
    // From an odd offset the run may reach the word at 0xFFFF: that one goes as two bytes.
    if ((offset & 1) != 0) {
        const uint16_t before = static_cast<uint16_t>((0xFFFF - offset) / 2);
        if (count > before) {
            fill_words(offset, value, before);
            vram_store16(0xFFFF, value);
            fill_words(0x0001, value, static_cast<uint16_t>(count - before - 1));
            return;
        }
    }
    fill_words(offset, value, count);
}

bool key_waiting()
{
    // int 21h function 0Bh: AL is 0xFF when a key is waiting, 0 otherwise. The key stays queued.
    uint32_t ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "memory", "cc");
    load_vram_segment();
    return (ax & 0xFF) != 0;
}

int console_print(const char* format)
{
    // Standard output through DOS, so a redirection catches it; DOS writes the bytes as they
    // are, a line feed without a carriage return. "%%" prints one percent sign.
    int written = 0;
    const char* run = format;
    const char* p = format;
    for (;; ++p) {
        const bool end = *p == '\0';
        const bool percent = !end && p[0] == '%' && p[1] == '%';
        if (end || percent) {
            // Flush the run, with the first of the two percent signs.
            const uint16_t length = static_cast<uint16_t>(p - run + (percent ? 1 : 0));
            if (length != 0) {
                const int n = dos_write(standard_output, run, length);
                if (n < 0) {
                    return -1;
                }
                written += n;
            }
            if (end) {
                return written;
            }
            ++p;  // skip the second percent sign
            run = p + 1;
        }
    }
}
