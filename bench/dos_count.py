#!/usr/bin/python3
"""Counts what DEMO.COM executes per pass, on an emulated 386 in real mode (the Unicorn engine),
and checks the frames it shows against the goldens of the software PC.

    bench/dos_count.py DEMO.COM [DEMO.elf] [--passes N] [--check FRAMES.sha256 [--no-count]]
                       [--table PATH]

DEMO.COM is loaded at offset 0x100 of one segment as DOS loads it. The BIOS and DOS calls it makes
(int 10h, int 21h) are answered here, input status 1 alternates its retrace bit on every read so
that each wait for the retrace ends at once, and a key is reported waiting after N passes (a whole
cycle, 360, by default). A pass is counted from the end of one retrace wait to the start of the
next: the work that has to fit in one frame.

DOSBox's normal core charges one cycle per instruction and one per iteration of a repeated string
instruction, and about 0.75 us per port write; from those the lowest fixed cycle setting that
holds the 70.086 Hz frame rate follows. With DEMO.elf (the linked image before objcopy) the
cycles are also split by function.

With --check, the VGA's planar memory, Map Mask, start address and DAC are followed as well, and
frame k (the page shown from the k-th retrace wait on) must hash as line k of the goldens, and
the DAC as their palette line: exit status 1 on any difference. --no-count skips the counting,
which is most of the run time.

With --table, each pass's cycles, instructions and port writes are written to PATH (- for
standard output) as tab-separated lines, after the setting DOSBox starts a real-mode program at
and the time it charges a port write: the inspector shows every pass's cost on the real PC from
that table (inspector/dos_passes.tsv).

Needs Debian's python3-unicorn (run with /usr/bin/python3, whose packages those are).
"""
import argparse
import bisect
import hashlib
import statistics
import subprocess
import sys

from unicorn import (Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_CODE, UC_HOOK_INSN,
                     UC_HOOK_INTR, UC_HOOK_MEM_WRITE)
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_CS, UC_X86_REG_CX, UC_X86_REG_DS,
                               UC_X86_REG_ES, UC_X86_REG_EFLAGS, UC_X86_REG_SP, UC_X86_REG_SS,
                               UC_X86_INS_IN, UC_X86_INS_OUT)

SEGMENT = 0x1000
INPUT_STATUS_1 = 0x3DA
FRAME_SECONDS = 1 / 70.086
WRITE_DELAY_NS = 750
WRITE_DELAY_SECONDS = WRITE_DELAY_NS * 1e-9
DEFAULT_CYCLES = 3000  # DOSBox's fixed setting for a real-mode program, cycles per millisecond
VRAM = 0xA0000


class Vga:
    """The parts of the adapter that decide what the unchained 320x200 mode shows."""

    def __init__(self):
        self.planes = [bytearray(65536) for _ in range(4)]
        self.map_mask = 0x0F
        self.seq_index = 0
        self.crtc_index = 0
        self.crtc = bytearray(256)
        self.dac = bytearray(768)
        self.dac_index = 0

    def out(self, port, size, value):
        data = [(port, value & 0xFF)] if size == 1 else [(port, value & 0xFF),
                                                         (port + 1, value >> 8)]
        for p, v in data:
            if p == 0x3C4:
                self.seq_index = v
            elif p == 0x3C5 and self.seq_index == 0x02:
                self.map_mask = v & 0x0F
            elif p == 0x3D4:
                self.crtc_index = v
            elif p == 0x3D5:
                self.crtc[self.crtc_index] = v
            elif p == 0x3C8:
                self.dac_index = 3 * v
            elif p == 0x3C9:
                self.dac[self.dac_index] = v & 0x3F
                self.dac_index = (self.dac_index + 1) % 768

    def store(self, address, size, value):
        for i in range(size):
            offset = (address - VRAM + i) & 0xFFFF
            byte = (value >> (8 * i)) & 0xFF
            for plane in range(4):
                if self.map_mask & (1 << plane):
                    self.planes[plane][offset] = byte

    def frame_hash(self):
        start = (self.crtc[0x0C] << 8) | self.crtc[0x0D]
        pixels = bytearray(64000)
        for y in range(200):
            base = (start + 80 * y) & 0xFFFF
            for plane in range(4):
                pixels[320 * y + plane:320 * (y + 1):4] = self.planes[plane][base:base + 80]
        return hashlib.sha256(pixels).hexdigest()


def functions(elf):
    """Sorted (start, end, name) of the functions in the ELF image, by offset in the segment."""
    out = subprocess.run(["nm", "-S", "-C", "--defined-only", elf], capture_output=True,
                         text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split(maxsplit=3)
        if len(parts) == 4 and parts[2] in "tT":
            start, size = int(parts[0], 16), int(parts[1], 16)
            name = parts[3].replace("(anonymous namespace)::", "")
            table.append((start, start + size, name.split("(")[0]))
    return sorted(table)


def write_table(path, com, passes):
    lines = [f"# What each pass of {len(passes)} costs DEMO.COM, as bench/dos_count.py counts it on",
             "# an emulated 386: regenerate with bench/dos_count.py build/DEMO.COM --table PATH.",
             f"cycles_per_ms\t{DEFAULT_CYCLES}",
             f"port_write_ns\t{WRITE_DELAY_NS}",
             "pass\tcycles\tinstructions\tport_writes"]
    lines += [f"{k}\t{c}\t{i}\t{w}" for k, (c, i, w) in enumerate(passes)]
    text = "\n".join(lines) + "\n"
    if path == "-":
        sys.stdout.write(text)
    else:
        with open(path, "w") as out:
            out.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("com")
    parser.add_argument("elf", nargs="?")
    parser.add_argument("--passes", type=int, default=360)
    parser.add_argument("--check", metavar="FRAMES.sha256")
    parser.add_argument("--no-count", action="store_true")
    parser.add_argument("--table", metavar="PATH")
    args = parser.parse_args()
    goldens = {}
    if args.check:
        for line in open(args.check):
            key, value = line.split()
            goldens[key] = value
    vga = Vga()
    shown = []  # the hash of each frame

    image = open(args.com, "rb").read()
    cpu = Uc(UC_ARCH_X86, UC_MODE_16)
    cpu.mem_map(0, 0x100000)
    cpu.mem_write(SEGMENT * 16 + 0x100, image)
    for reg in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
        cpu.reg_write(reg, SEGMENT)
    cpu.reg_write(UC_X86_REG_SP, 0xFFFE)

    table = functions(args.elf) if args.elf else []
    starts = [t[0] for t in table]
    state = {"steps": 0, "repeats": 0, "last": -1, "reads": 0, "writes": 0, "in_pass": False,
             "passes": 0, "ended": False}
    passes = []  # (cycles, instructions, port writes) per pass
    mark = {}
    by_function = {}

    def on_code(_cpu, address, _size, _data):
        state["steps"] += 1
        if address == state["last"]:
            state["repeats"] += 1  # another iteration of a repeated string instruction
        state["last"] = address
        if table and state["in_pass"]:
            offset = address - SEGMENT * 16
            i = bisect.bisect_right(starts, offset) - 1
            name = table[i][2] if i >= 0 and offset < table[i][1] else "?"
            by_function[name] = by_function.get(name, 0) + 1

    def on_in(_cpu, port, _size, _data):
        if port != INPUT_STATUS_1:
            return 0
        state["reads"] += 1
        retrace = state["reads"] % 2 == 1
        if retrace and args.check:
            shown.append(vga.frame_hash())
        if retrace and state["in_pass"]:
            # The first read of a retrace wait ends the pass.
            cycles = state["steps"] - mark["steps"]
            instructions = cycles - (state["repeats"] - mark["repeats"])
            passes.append((cycles, instructions, state["writes"] - mark["writes"]))
            state["in_pass"] = False
        if not retrace:
            # The wait is over once the retrace bit reads clear: a pass begins.
            mark.update(steps=state["steps"] + 1, repeats=state["repeats"],
                        writes=state["writes"])
            state["in_pass"] = len(passes) < args.passes
        return 0x08 if retrace else 0x00

    def on_out(_cpu, port, size, value, _data):
        state["writes"] += 1
        if args.check:
            vga.out(port, size, value)

    def on_store(_cpu, _access, address, size, value, _data):
        vga.store(address, size, value)

    def on_interrupt(cpu_, number, _data):
        ax = cpu_.reg_read(UC_X86_REG_AX)
        function = ax >> 8
        if number == 0x21 and function == 0x0B:  # key waiting?
            waiting = len(passes) >= args.passes
            cpu_.reg_write(UC_X86_REG_AX, (ax & 0xFF00) | (0xFF if waiting else 0x00))
        elif number == 0x21 and function == 0x40:  # write: all of it
            cpu_.reg_write(UC_X86_REG_AX, cpu_.reg_read(UC_X86_REG_CX))
            cpu_.reg_write(UC_X86_REG_EFLAGS, cpu_.reg_read(UC_X86_REG_EFLAGS) & ~1)
        elif number == 0x21 and function == 0x4C:  # end of the program
            state["ended"] = True
            cpu_.emu_stop()
        elif number != 0x10:
            sys.exit(f"unexpected int {number:#x}, AH={function:#x}")

    if not args.no_count:
        cpu.hook_add(UC_HOOK_CODE, on_code)
    if args.check:
        cpu.hook_add(UC_HOOK_MEM_WRITE, on_store, None, VRAM, VRAM + 0xFFFF)
    cpu.hook_add(UC_HOOK_INSN, on_in, None, 1, 0, UC_X86_INS_IN)
    cpu.hook_add(UC_HOOK_INSN, on_out, None, 1, 0, UC_X86_INS_OUT)
    cpu.hook_add(UC_HOOK_INTR, on_interrupt)
    try:
        cpu.emu_start(SEGMENT * 16 + 0x100, 0)
    except UcError as error:
        sys.exit(f"DEMO.COM stopped: {error}")
    if not state["ended"] or len(passes) != args.passes:
        sys.exit(f"DEMO.COM did not end after {args.passes} passes ({len(passes)} counted)")

    if args.check:
        wrong = [k for k, h in enumerate(shown) if goldens.get(str(k)) not in (None, h)]
        compared = sum(1 for k in range(len(shown)) if str(k) in goldens)
        palette = hashlib.sha256(vga.dac).hexdigest()
        print(f"frames 0 to {len(shown) - 1}: {compared} compared with {args.check}, "
              f"{len(wrong)} differ{': ' + ' '.join(map(str, wrong[:20])) if wrong else ''}; "
              f"palette {'equal' if palette == goldens.get('palette') else 'DIFFERS'}")
        if wrong or compared == 0 or palette != goldens.get("palette"):
            sys.exit(1)
    if args.no_count:
        return
    if args.table:
        write_table(args.table, args.com, passes)
    cycles = [p[0] for p in passes]
    instructions = [p[1] for p in passes]
    writes = [p[2] for p in passes]
    print(f"{args.com}: {len(image)} bytes, {len(passes)} passes")
    print(f"per pass: {statistics.mean(instructions):,.0f} instructions, "
          f"{statistics.mean(cycles):,.0f} DOSBox cycles (median {statistics.median(cycles):,.0f}, "
          f"most {max(cycles):,}), {statistics.mean(writes):,.0f} port writes")
    # For each pass, the cycles per millisecond at which it fits one frame, its port writes'
    # delays taken off the frame's time.
    needed = [c / ((FRAME_SECONDS - w * WRITE_DELAY_SECONDS) * 1000)
              for c, w in zip(cycles, writes)]
    print(f"the slowest pass fits one frame from about {max(needed):,.0f} fixed cycles")
    for setting in (DEFAULT_CYCLES, 3500, 5000):
        over = sum(1 for n in needed if n > setting)
        print(f"  at {setting:,} fixed cycles {over} of {len(passes)} passes overrun a frame")
    if by_function:
        total = sum(by_function.values())
        print("cycles per pass by function:")
        for name, n in sorted(by_function.items(), key=lambda kv: -kv[1]):
            print(f"  {n / len(passes):9,.0f}  {100 * n / total:4.1f}%  {name}")


if __name__ == "__main__":
    main()
