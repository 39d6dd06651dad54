#!/usr/bin/env python3
"""Boots the floppy image of DEMO.COM (floppy.sh) in QEMU and drives it over QMP for the
end-to-end test, with nothing beyond Python's standard library.

    qemu_session.py IMAGE OUT_DIR DUMPS

Starts QEMU stopped, with its QMP monitor and its debug console (port E9h, where the loader
and the demo's standard output write) on sockets of this script, lets it run, and once the demo
has set its mode takes DUMPS screendumps, each TICKS_APART timer ticks of the guest after the
last, with the machine stopped around each, recording the BIOS tick count (0040:006Ch) at each.
Then it sends a space and checks the end: the exit line on the debug console, text mode, the
banner on the first row of text memory with the cursor below its end, and the key still in the
BIOS keyboard buffer.

Leaves in OUT_DIR: dump-NNN.png (RGB, as QEMU draws the screen), dumps.txt ('dump-NNN.png TICKS'
per line), end.png (the screen at the end), debugcon.txt, qmp.log, qemu.log, text.bin (the
text page) and bda.bin (the BIOS data area). Exit status 0 when the end is right, 1 with the
reason on standard error when not, 2 on bad usage.

QEMU_CPU names the -cpu model (QEMU's own default when unset) and QEMU_ICOUNT the -icount shift:
each guest instruction takes 2^shift ns of virtual time (default 8).
"""
import json
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from pc_end import (BDA, BDA_SIZE, PORT_E9, STARTED, TEXT, TEXT_SIZE, TICKS, VIDEO_MODE,
                    Failure, end_problems, end_summary, end_with_parent, run_session)

TICKS_APART = 3  # about 165 ms of guest time, 11 or 12 of the demo's passes
WAIT_SECONDS = 60  # a bound for any one event, far above what each takes


class Qemu:
    """A QEMU process with its QMP monitor and debug console connected to this script."""

    def __init__(self, out_dir):
        self.out = out_dir
        self.process = None
        self.qmp_log = open(os.path.join(out_dir, "qmp.log"), "w")
        self.log = open(os.path.join(out_dir, "qemu.log"), "wb")
        self.debug_text = b""
        self.debug_file = open(os.path.join(out_dir, "debugcon.txt"), "wb")
        self.sockets = tempfile.mkdtemp(prefix="qemu-e2e-")

    def start(self, image):
        """Starts QEMU on the floppy image, stopped before the first instruction."""
        listeners = {}
        for name in ("qmp", "debug"):
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            listener.bind(os.path.join(self.sockets, name))
            listener.listen(1)
            listeners[name] = listener
        command = [
            "qemu-system-i386", "-S", "-no-user-config", "-nodefaults",
            "-machine", "pc", "-m", "16",
            "-icount", "shift=" + os.environ.get("QEMU_ICOUNT", "8"),
            # The VGA's Input Status 1 follows its timing of the mode; by default its retrace
            # bit flips on every read and a program that waits for the retrace runs unthrottled.
            "-vga", "std,retrace=precise", "-display", "none",
            # The BIOS takes its tick count from the clock: a fixed date, far from midnight.
            "-rtc", "base=2000-01-01T08:00:00,clock=vm",
            "-drive", "file=%s,format=raw,if=floppy" % image, "-boot", "a",
            "-chardev", "socket,id=qmp,path=" + os.path.join(self.sockets, "qmp"),
            "-mon", "chardev=qmp,mode=control",
            "-chardev", "socket,id=debug,path=" + os.path.join(self.sockets, "debug"),
            "-device", "isa-debugcon,chardev=debug,iobase=0xe9",
        ]
        if os.environ.get("QEMU_CPU"):
            command += ["-cpu", os.environ["QEMU_CPU"]]
        self.qmp_log.write("$ %s\n" % " ".join(command))
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, preexec_fn=end_with_parent)
        # QEMU connects to both sockets before it starts the machine, or exits on an error.
        connected = {}
        deadline = time.monotonic() + WAIT_SECONDS
        for name, listener in listeners.items():
            listener.settimeout(0.05)
            while name not in connected:
                try:
                    connected[name], _ = listener.accept()
                except socket.timeout:
                    if self.process.poll() is not None or time.monotonic() > deadline:
                        raise Failure("QEMU did not connect its %s socket%s" % (name, self.exited()))
            listener.close()
        self.qmp = connected["qmp"]
        self.debug = connected["debug"]
        self.qmp.settimeout(WAIT_SECONDS)
        self.qmp_lines = self.qmp.makefile("r")
        self.reply()  # the greeting
        self.command("qmp_capabilities")

    def exited(self, lost=False):
        """Why QEMU is gone, for a message; '' while it runs. After a lost connection it waits
        for QEMU to finish exiting."""
        if lost:
            try:
                self.process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            return ""
        with open(os.path.join(self.out, "qemu.log"), "rb") as log:
            last = log.read().decode(errors="replace").strip().splitlines()[-1:]
        return " (QEMU exited with status %d: %s)" % (self.process.returncode, " ".join(last))

    def reply(self):
        try:
            line = self.qmp_lines.readline()
        except socket.timeout:
            raise Failure("no answer from QEMU's monitor in %d s%s" % (WAIT_SECONDS, self.exited()))
        except OSError:
            line = ""
        if not line:
            raise Failure("QEMU closed its monitor%s" % self.exited(lost=True))
        self.qmp_log.write("< " + line)
        return json.loads(line)

    def command(self, name, **arguments):
        """Runs a QMP command and returns its result; events on the way are only logged."""
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        text = json.dumps(message)
        self.qmp_log.write("> %s\n" % text)
        try:
            self.qmp.sendall(text.encode() + b"\n")
        except OSError:
            raise Failure("QEMU closed its monitor%s" % self.exited(lost=True))
        while True:
            answer = self.reply()
            if "error" in answer:
                raise Failure("QMP %s: %s" % (name, answer["error"].get("desc", answer["error"])))
            if "return" in answer:
                return answer["return"]

    def read(self, address, unit):
        """A byte ('b') or a 32-bit word ('w') of guest memory, read through the monitor while
        the machine runs or not."""
        text = self.command("human-monitor-command",
                            **{"command-line": "xp /1%sx %d" % (unit, address)})
        return int(text.split(":")[1], 16)

    def save_memory(self, address, size, name):
        path = os.path.join(self.out, name)
        self.command("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as saved:
            return saved.read()

    def screendump(self, name):
        self.command("screendump", filename=os.path.join(self.out, name), format="png")

    def wait_debug(self, test, what):
        """Reads the debug console until test(all it wrote) holds."""
        deadline = time.monotonic() + WAIT_SECONDS
        while not test(self.debug_text):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.debug], [], [], left)[0]:
                raise Failure("%s within %d s; the debug console holds %r%s" % (
                    what, WAIT_SECONDS, self.debug_text.decode(errors="replace"), self.exited()))
            try:
                data = self.debug.recv(4096)
            except OSError:
                data = b""
            if not data:
                raise Failure("%s: QEMU closed its debug console%s" % (what, self.exited(lost=True)))
            self.debug_text += data
            self.debug_file.write(data)
            self.debug_file.flush()

    def wait_until(self, test, what):
        """Polls the running machine through the monitor until test() holds: a bound on
        waiting for a state of the guest, never a delay."""
        deadline = time.monotonic() + WAIT_SECONDS
        while not test():
            if time.monotonic() > deadline:
                raise Failure("%s within %d s%s" % (what, WAIT_SECONDS, self.exited()))
            time.sleep(0.005)

    def close(self):
        if self.process and self.process.poll() is None:
            try:
                self.command("quit")
            except (Failure, OSError):
                pass
            try:
                self.process.wait(WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.sockets, ignore_errors=True)
        for f in (self.qmp_log, self.debug_file, self.log):
            f.close()


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def ticks(qemu):
    return qemu.read(TICKS, "w")


def run(qemu, dumps):
    qemu.command("cont")
    qemu.wait_debug(lambda text: STARTED in text, "the loader did not start DEMO.COM")
    qemu.wait_until(lambda: qemu.read(VIDEO_MODE, "b") == 0x13,
                    "DEMO.COM did not set its graphics mode")

    lines = []
    last = first = ticks(qemu)
    began = time.monotonic()
    for n in range(1, dumps + 1):
        qemu.wait_until(lambda: ticks(qemu) >= last + TICKS_APART,
                        "the guest's timer did not advance")
        # Stopped, the machine shows one state: a dump of a running guest may pair the start
        # address with video memory read a moment later.
        qemu.command("stop")
        last = ticks(qemu)
        name = "dump-%03d.png" % n
        qemu.screendump(name)
        qemu.command("cont")
        lines.append("%s %d\n" % (name, last))
    with open(os.path.join(qemu.out, "dumps.txt"), "w") as f:
        f.writelines(lines)
    print("%d dumps over %d ticks of the guest's timer in %.1f s" % (
        dumps, last - first, time.monotonic() - began))

    qemu.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
    # The loader halts the machine after the exit line; what follows reads it as it stands.
    qemu.wait_debug(lambda text: b"\n" in text.partition(b"exit status")[2],
                    "DEMO.COM did not end after the key")
    if qemu.debug_text != PORT_E9:
        raise Failure("the debug console holds %r, not %r" % (qemu.debug_text, PORT_E9))

    bda = qemu.save_memory(BDA, BDA_SIZE, "bda.bin")
    text = qemu.save_memory(TEXT, TEXT_SIZE, "text.bin")
    problems = end_problems(bda, text)
    qemu.screendump("end.png")
    width, height = png_size(os.path.join(qemu.out, "end.png"))
    if (width, height) != (720, 400):
        problems.append("the screen at the end is %dx%d, not the 720x400 of 80x25 text"
                        % (width, height))
    if problems:
        raise Failure("; ".join(problems))
    print(end_summary())


def main():
    if len(sys.argv) != 4:
        print("usage: %s IMAGE OUT_DIR DUMPS" % sys.argv[0], file=sys.stderr)
        return 2
    image, out_dir, dumps = sys.argv[1], sys.argv[2], int(sys.argv[3])

    def steps(qemu):
        qemu.start(os.path.abspath(image))
        run(qemu, dumps)

    # QEMU ends, and its sockets go, however the script ends.
    return run_session(out_dir, lambda: Qemu(os.path.abspath(out_dir)), steps)


if __name__ == "__main__":
    sys.exit(main())
