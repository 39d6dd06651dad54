"""What the emulated-PC sessions (qemu_session.py, bochs_session.py) share: the lines the loader
of qemu_boot.S and DEMO.COM write to port E9h, where the BIOS keeps what they look at in memory,
and the check of the machine at the end from copies of its memory.
"""
import ctypes
import pathlib
import signal
import struct
import sys

BANNER = (pathlib.Path(__file__).resolve().parent.parent / "data" / "banner.txt").read_bytes().rstrip(b"\n")
STARTED = b"loader: DEMO.COM started\n"
EXIT_LINE = b"exit status 00, key waiting\n"
# Everything port E9h receives in a run that ends as it should.
PORT_E9 = STARTED + BANNER + b"\n" + EXIT_LINE

# The BIOS data area at 0040h:0000h.
BDA = 0x400
BDA_SIZE = 256
TICKS = 0x46C  # a 32-bit count of timer interrupts since midnight
VIDEO_MODE = 0x449
CURSOR = 0x450  # page 0: column, then row
KEY_HEAD = 0x41A  # the keyboard buffer's next key and its free end, offsets from 0400h
KEY_TAIL = 0x41C
TEXT = 0xB8000  # the colour text page
COLUMNS, ROWS = 80, 25
TEXT_SIZE = COLUMNS * ROWS * 2
SPACE_KEY = 0x3920  # scan code 39h, ASCII 20h
# The BIOS timer: the PIT's 1,193,182 Hz divided by 65,536.
TICKS_PER_SECOND = 18.2065


class Failure(Exception):
    pass


def end_problems(bda, text):
    """What is wrong with the machine at the end, from its BIOS data area (BDA_SIZE bytes from
    BDA) and its text page (TEXT_SIZE bytes from TEXT): text mode, the banner alone on the first
    row with the cursor below its end, and the space still in the keyboard buffer. Returns the
    list of problems, empty when all is right."""
    problems = []
    mode = bda[VIDEO_MODE - BDA]
    if mode != 0x03:
        problems.append("the video mode is %02Xh, not 03h" % mode)
    column, row = bda[CURSOR - BDA], bda[CURSOR - BDA + 1]
    if (row, column) != (1, len(BANNER)):
        problems.append("the cursor is at row %d, column %d, not row 1, column %d"
                        % (row, column, len(BANNER)))
    head, tail = struct.unpack_from("<HH", bda, KEY_HEAD - BDA)
    if head == tail:
        problems.append("the keyboard buffer is empty: the key was taken")
    else:
        key = struct.unpack_from("<H", bda, head)[0]
        if key != SPACE_KEY:
            problems.append("the waiting key is %04Xh, not the space (%04Xh)" % (key, SPACE_KEY))
    characters = text[::2]
    rows = [characters[r * COLUMNS:(r + 1) * COLUMNS] for r in range(ROWS)]
    if rows[0] != BANNER.ljust(COLUMNS):
        problems.append("the first row of text reads %r" % rows[0].rstrip())
    others = [r for r in range(1, ROWS) if rows[r] != b" " * COLUMNS]
    if others:
        problems.append("text rows other than the first are not blank: %s" % others)
    return problems


def end_summary():
    return ("the end: text mode, the banner on row 0, the cursor at row 1, column %d, "
            "the space still queued, exit status 0" % len(BANNER))


def end_with_parent():
    """In the child before it runs the emulator: Linux sends it SIGTERM when the session script
    dies, however it dies, so no emulator outlives a killed test."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGTERM)


def run_session(out_dir, make_emulator, steps):
    """Makes the emulator (an object whose close() ends it) and runs steps(emulator); a Failure
    is printed on standard error. Stopped from outside, the script still closes the emulator on
    the way out. Returns the script's exit status: 0, or 1 after a Failure."""
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda n, _: sys.exit(128 + n))
    emulator = make_emulator()
    try:
        steps(emulator)
    except Failure as failure:
        print("FAILED: %s (see %s)" % (failure, out_dir), file=sys.stderr)
        return 1
    finally:
        emulator.close()
    return 0
