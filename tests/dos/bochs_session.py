#!/usr/bin/env python3
"""Boots the floppy image of DEMO.COM (floppy.sh) in Bochs and drives it through Bochs's own
debugger for the end-to-end test, with nothing beyond Python's standard library, xwd and
xdotool. The X server is the caller's ($DISPLAY).

    bochs_session.py BOCHSRC IMAGE OUT_DIR PICTURES BARS

Bochs starts stopped in its debugger, which reads commands on standard input. Every run of
the machine is a count of instructions ('s N'), so every stop falls on the same instruction in
every run. The script steps until the loader has started DEMO.COM (its line on port E9h, which
Bochs writes to its standard output) and the BIOS holds mode 13h, then takes PICTURES pictures
of Bochs's window with xwd, stopped, each a whole number of the VGA's window updates after the
last: the window shows the screen as the VGA drew it at its last update, so each picture lies
the same time after its update. Then it presses the space in the window and lets the machine run
until the exit line, stops it, and checks the end: exactly the lines expected on port E9h, text
mode (the screen's picture 80x25 characters of 9x16 pixels once BARS, 'TOP,BOTTOM', the rows of
the window's own bars above and below it, are left off), the banner on the first row of text
memory with the cursor below its end, and the key still in the BIOS keyboard buffer.

Leaves in OUT_DIR: picture-NNN.xwd (the window, borders left off), pictures.txt
('picture-NNN.xwd TICKS' per line: Bochs's instruction count at the stop), end.xwd (the window at
the end), port-e9.txt, debugger.txt (the whole conversation with the debugger), bochs.log,
bochs.err, text.bin (the text page), bda.bin (the BIOS data area) and video-mode.bin (its byte of
the video mode, as last read). Exit status 0 when the end is right, 1 with the reason on standard
error when not, 2 on bad usage.
"""
import os
import re
import select
import signal
import struct
import subprocess
import sys
import time

from pc_end import (BDA, BDA_SIZE, PORT_E9, STARTED, TEXT, TEXT_SIZE, VIDEO_MODE, Failure,
                    end_problems, end_summary, end_with_parent, run_session)

WAIT_SECONDS = 60  # a bound for any one answer of the debugger, far above what each takes
BOOT_SECONDS = 30  # of guest time: the BIOS and the loader take about 3.5
AGAIN_SECONDS = 5  # between stop signals, while Bochs has not stopped
END_SECONDS = 60  # for the exit line after the key, far above the pass or two it takes
PICTURE_TRIES = 10  # dumps of a stopped window until two in a row are the same
TEXT_SCREEN = (720, 400)  # 80x25 characters of 9x16 pixels
PROMPT = re.compile(rb"<bochs:\d+> $")
NEXT_AT = re.compile(rb"Next at t=(\d+)")


def bochsrc_value(path, option, key):
    """A number from the configuration file: KEY=N on the line that starts with OPTION."""
    with open(path) as f:
        for line in f:
            if line.startswith(option + ":"):
                found = re.search(r"\b%s=(\d+)" % key, line)
                if found:
                    return int(found.group(1))
    raise Failure("%s sets no %s %s" % (path, option, key))


def xwd_size(path):
    """Width and height of an X window dump, from its header."""
    with open(path, "rb") as f:
        header = f.read(24)
    if len(header) < 24 or struct.unpack(">I", header[4:8])[0] != 7:
        raise Failure("%s is not an X window dump" % path)
    return struct.unpack(">II", header[16:24])


class Bochs:
    """A Bochs process stopped in its debugger, with its standard input and output connected to
    this script."""

    def __init__(self, out_dir):
        self.out = out_dir
        self.process = None
        self.window = None
        self.running = False  # let run, not stopped in the debugger
        self.pending = b""
        self.port_e9 = b""
        self.ticks = 0
        self.transcript = open(os.path.join(out_dir, "debugger.txt"), "wb")
        self.e9_file = open(os.path.join(out_dir, "port-e9.txt"), "wb")
        self.err = open(os.path.join(out_dir, "bochs.err"), "wb")

    def start(self, bochsrc, image):
        command = ["bochs", "-q", "-f", bochsrc,
                   "floppya: 1_44=%s, status=inserted" % image,
                   "log: %s" % os.path.join(self.out, "bochs.log")]
        self.transcript.write(("$ %s\n" % " ".join(command)).encode())
        self.process = subprocess.Popen(command, cwd=self.out, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.err,
                                        preexec_fn=end_with_parent)
        self.answer()  # up to the first prompt, before the first instruction
        # Bochs opens its window before it stops; it is the only client of this X server.
        found = subprocess.run(["xdotool", "search", "--class", "Bochs"],
                               capture_output=True, text=True)
        windows = found.stdout.split()
        if not windows:
            raise Failure("no Bochs window on display %s" % os.environ.get("DISPLAY"))
        self.window = windows[0]

    def exited(self):
        """Why Bochs is gone, for a message; '' while it runs."""
        if self.process.poll() is None:
            return ""
        self.err.flush()
        with open(os.path.join(self.out, "bochs.err"), "rb") as err:
            last = err.read().decode(errors="replace").strip().splitlines()[-3:]
        return " (Bochs exited with status %d: %s)" % (self.process.returncode, " ".join(last))

    def answer(self, again=None):
        """What Bochs writes up to its next prompt. `again`, when given, is called each
        AGAIN_SECONDS without a prompt (a stop signal that came while Bochs could not take it is
        sent again)."""
        deadline = time.monotonic() + WAIT_SECONDS
        out = self.process.stdout.fileno()
        while not PROMPT.search(self.pending):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("no prompt from Bochs's debugger in %d s%s" % (WAIT_SECONDS,
                                                                              self.exited()))
            if not select.select([out], [], [], min(left, AGAIN_SECONDS) if again else left)[0]:
                if again is not None:
                    again()
                continue
            data = os.read(out, 65536)
            if not data:
                raise Failure("Bochs closed its output%s" % self.exited())
            self.pending += data
            self.transcript.write(data)
            self.transcript.flush()
        text, self.pending = self.pending, b""
        return text

    def send(self, line):
        try:
            self.process.stdin.write(line.encode() + b"\n")
            self.process.stdin.flush()
        except OSError:
            raise Failure("Bochs's debugger stopped reading%s" % self.exited())

    def command(self, line):
        """Runs a debugger command; returns its answer without the echo of the command."""
        self.send(line)
        return self.answer().partition(b"\n")[2]

    def ran(self, answer):
        """Takes what the guest wrote to port E9h while it ran, ahead of the debugger's report of
        where it stopped, and the instruction count there."""
        stop = list(NEXT_AT.finditer(answer))
        if not stop:
            raise Failure("Bochs's debugger did not say where the machine stopped: %r" % answer)
        self.port_e9 += answer[:stop[-1].start()]
        self.e9_file.write(answer[:stop[-1].start()])
        self.e9_file.flush()
        self.ticks = int(stop[-1].group(1))

    def step(self, instructions):
        self.ran(self.command("s %d" % instructions))

    def run_until_signal(self, test, what, seconds):
        """Lets the machine run ('c') until what it wrote to port E9h passes test, then stops
        it with Ctrl+C's signal. For the end, when the loader halts the CPU and a count of
        instructions would never be reached."""
        self.send("c")
        self.running = True
        deadline = time.monotonic() + seconds
        out = self.process.stdout.fileno()

        def written():
            return self.port_e9 + self.pending.partition(b"\n")[2]  # less the echo of 'c'

        while not test(written()):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                raise Failure("%s within %d s; port E9h holds %r%s" % (
                    what, seconds, written().decode(errors="replace"), self.exited()))
            data = os.read(out, 65536)
            if not data:
                raise Failure("%s: Bochs closed its output%s" % (what, self.exited()))
            self.pending += data
            self.transcript.write(data)
        self.process.send_signal(signal.SIGINT)
        self.ran(self.answer(again=lambda: self.process.send_signal(signal.SIGINT))
                 .partition(b"\n")[2])
        self.running = False

    def read_memory(self, address, size, name):
        path = os.path.join(self.out, name)
        self.command('writemem "%s" %d %d' % (path, address, size))
        try:
            with open(path, "rb") as saved:
                data = saved.read()
        except OSError:
            data = b""
        if len(data) != size:
            raise Failure("Bochs's debugger did not write %d bytes of memory to %s" % (size, path))
        return data

    def video_mode(self):
        return self.read_memory(VIDEO_MODE, 1, "video-mode.bin")[0]

    def picture(self, name):
        """The window as it stands, borders left off, while the machine is stopped. Bochs has
        sent its last drawing to the X server before it stopped, but the server may still be
        drawing it when another client asks for the window: a dump counts once the next one is
        the same."""
        path = os.path.join(self.out, name)
        last = None
        for _ in range(PICTURE_TRIES):
            shot = subprocess.run(["xwd", "-silent", "-nobdrs", "-id", self.window],
                                  stdout=subprocess.PIPE)
            if shot.returncode != 0:
                raise Failure("xwd could not dump Bochs's window")
            if shot.stdout == last:
                with open(path, "wb") as f:
                    f.write(shot.stdout)
                return path
            last = shot.stdout
        raise Failure("Bochs's window changed in each of %d dumps while the machine was stopped"
                      % PICTURE_TRIES)

    def press_space(self):
        pressed = subprocess.run(["xdotool", "windowfocus", "--sync", self.window, "key", "space"])
        if pressed.returncode != 0:
            raise Failure("xdotool could not press a key in Bochs's window")

    def close(self):
        """Quits Bochs from its prompt, or ends it when the machine runs and no prompt would
        read the command."""
        if self.process and self.running:
            self.process.kill()
            self.process.wait()
        elif self.process and self.process.poll() is None:
            try:
                self.process.stdin.write(b"q\n")
                self.process.stdin.flush()
                self.process.wait(WAIT_SECONDS)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        for f in (self.transcript, self.e9_file, self.err):
            f.close()


def step_until(bochs, test, what, instructions, limit):
    """Steps the machine `instructions` at a time until test() holds, for at most `limit`
    instructions: a bound on the guest's own time."""
    end = bochs.ticks + limit
    while not test():
        if bochs.ticks >= end:
            raise Failure("%s within %d instructions; port E9h holds %r" % (
                what, limit, bochs.port_e9.decode(errors="replace")))
        bochs.step(instructions)


def run(bochs, pictures, bars, ips, update_freq):
    # A tenth of a second of the guest's time a step while it boots.
    step_until(bochs, lambda: STARTED in bochs.port_e9, "the loader did not start DEMO.COM",
               ips // 10, BOOT_SECONDS * ips)
    step_until(bochs, lambda: bochs.video_mode() == 0x13,
               "DEMO.COM did not set its graphics mode", ips // 10, BOOT_SECONDS * ips)

    # Two window updates apart: 0.22 s of the guest's time, about 15 of the demo's passes. Bochs
    # counts the update's period in whole microseconds.
    apart = 2 * (1000000 // update_freq) * ips // 1000000
    lines = []
    began = time.monotonic()
    first = bochs.ticks
    for n in range(1, pictures + 1):
        bochs.step(apart)
        name = "picture-%03d.xwd" % n
        bochs.picture(name)
        lines.append("%s %d\n" % (name, bochs.ticks))
    with open(os.path.join(bochs.out, "pictures.txt"), "w") as f:
        f.writelines(lines)
    print("%d pictures over %.2f s of the guest's time in %.1f s" % (
        pictures, (bochs.ticks - first) / ips, time.monotonic() - began))

    bochs.press_space()
    bochs.run_until_signal(lambda text: b"\n" in text.partition(b"exit status")[2],
                           "DEMO.COM did not end after the key", END_SECONDS)
    if bochs.port_e9 != PORT_E9:
        raise Failure("port E9h received %r, not %r" % (bochs.port_e9, PORT_E9))

    bda = bochs.read_memory(BDA, BDA_SIZE, "bda.bin")
    text = bochs.read_memory(TEXT, TEXT_SIZE, "text.bin")
    problems = end_problems(bda, text)
    width, height = xwd_size(bochs.picture("end.xwd"))
    screen = (width, height - sum(bars))
    if screen != TEXT_SCREEN:
        problems.append("the screen at the end is %dx%d, not the %dx%d of 80x25 text"
                        % (screen + TEXT_SCREEN))
    if problems:
        raise Failure("; ".join(problems))
    print(end_summary())


def main():
    try:
        bochsrc, image, out_dir, pictures, bars = sys.argv[1:]
        pictures = int(pictures)
        bars = [int(rows) for rows in bars.split(",")]
        if len(bars) != 2:
            raise ValueError(bars)
    except ValueError:
        print("usage: %s BOCHSRC IMAGE OUT_DIR PICTURES TOP,BOTTOM" % sys.argv[0], file=sys.stderr)
        return 2

    def steps(bochs):
        ips = bochsrc_value(bochsrc, "cpu", "ips")
        update_freq = bochsrc_value(bochsrc, "vga", "update_freq")
        bochs.start(os.path.abspath(bochsrc), os.path.abspath(image))
        run(bochs, pictures, bars, ips, update_freq)

    return run_session(out_dir, lambda: Bochs(os.path.abspath(out_dir)), steps)


if __name__ == "__main__":
    sys.exit(main())
