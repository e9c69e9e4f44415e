#!/usr/bin/env python3
"""Terminals that misbehave, played by a pseudo-terminal this test holds.

The program runs on the far side of a pty, alone or typed into an interactive
bash as a person would. This side answers the terminal host's questions late,
never, or endlessly, tells an absurd pixel size, stops reading, closes (the
hangup a closing terminal window sends), or types Ctrl+Z and fg. In every
case the recording must be complete, the terminal given back and the process
ended as promised.

    hostile_terminal_test.py RAZIR PICTURES
"""
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

RAZIR = os.path.realpath(sys.argv[1])
PICTURES = os.path.realpath(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="tredici-hostile-")
shutil.copy(os.path.join(PICTURES, "fondo.pcx"), WORK)
QUERY_END = b"\x1b[c"  # the device attributes, asked last
ENTER_PICTURE = b"\x1b[?1049h"
LEAVE_PICTURE = b"\x1b[?1049l"
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def complete_gif(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    return data[:6] == b"GIF89a" and data[-1:] == b";"


def temporaries():
    return [n for n in os.listdir(WORK) if n.endswith(".part")]


class Terminal:
    """The terminal's side of a pty; the program is a session on the other."""

    def __init__(self, argv, env=None, cols=100, rows=40, xpixel=0, ypixel=0, ignore=()):
        self.out = b""
        self.reading = True
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(WORK)
            for s in ignore:
                signal.signal(s, signal.SIG_IGN)
            import resource
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": WORK, "TERM": "xterm-256color",
                    "PS1": "$ ", "TREDICI_TIME": "1000000"}
            full.update(env or {})
            os.execvpe(argv[0], argv, full)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, xpixel, ypixel))
        self.status = None

    def pump(self, seconds, until=None, answer=None):
        """Reads what the program writes for up to `seconds`, or until `until(self)` holds."""
        end = time.time() + seconds
        while time.time() < end:
            if until and until(self):
                return True
            if not self.reading:
                time.sleep(0.02)
                continue
            r, _, _ = select.select([self.fd], [], [], 0.02)
            if r:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    self.reading = False
                    continue
                self.out += chunk
                if answer:
                    answer(self, chunk)
        return bool(until and until(self))

    def type(self, data):
        os.write(self.fd, data)

    def flags(self):
        return termios.tcgetattr(self.fd)[3]  # the slave's local modes, shared with the master

    def alive(self):
        if self.status is not None:
            return False
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if pid == 0:
            return True
        self.status = os.waitstatus_to_exitcode(status)
        return False

    def wait(self, seconds):
        end = time.time() + seconds
        while time.time() < end and self.alive():
            self.pump(0.05)
        return not self.alive()

    def close(self):
        self.reading = False
        try:
            os.close(self.fd)
        except OSError:
            pass
        if self.alive():
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except OSError:
                pass
            self.wait(2)


def pictured(t):
    return ENTER_PICTURE in t.out


def razir(*args):
    return [RAZIR, "--host=terminal", "--keys=none"] + list(args)


def process_of(name):
    """The pid a command typed into bash left in NAME.pid, or None."""
    try:
        with open(os.path.join(WORK, name + ".pid")) as f:
            return int(f.read())
    except (OSError, ValueError):
        return None


def running(pid):
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def typed_command(name, host_args):
    # bash -c with exec: the job is the program itself, and it says its pid.
    return ("bash -c 'echo $$ >%s.pid; exec %s %s --gif=%s.gif'; echo ended-%s\n" %
            (name, RAZIR, host_args, name, name)).encode()


def hangup(name, host_args, env=None):
    """An interactive shell in a terminal, the program typed into it, then
    the terminal closed: the kernel hangs up on the session, and the shell,
    as it exits, hangs up on its job again. The recording must be whole."""
    t = Terminal(["bash", "--norc", "--noprofile", "-i"], env=env)
    t.pump(1.0, until=lambda t: b"$ " in t.out)
    t.type(typed_command(name, host_args))
    if not t.pump(10, until=lambda t: any(n.startswith("." + name + ".gif.") for n in temporaries())):
        fail("%s: the recording never began: %r" % (name, t.out[-300:]))
        t.close()
        return
    t.pump(1.0)
    pid = process_of(name)
    os.close(t.fd)  # the terminal window closes
    end = time.time() + 10
    while time.time() < end and pid and running(pid):
        time.sleep(0.05)
    if pid and running(pid):
        fail("%s: the program did not end after the hangup" % name)
        os.kill(pid, signal.SIGKILL)
    if not complete_gif(os.path.join(WORK, name + ".gif")):
        fail("%s: the GIF is not complete after the terminal closed" % name)
    if temporaries():
        fail("%s: temporaries left: %s" % (name, temporaries()))
    t.wait(3)


def answer_nothing(t, chunk):
    pass


def answer_late(t, chunk):
    # Everything the host asked, answered after it stopped waiting (a slow link).
    if QUERY_END in chunk:
        t.pump(0.4)
        t.type(b"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?1u\x1b[?62;4c")


def answer_kitty(t, chunk):
    if QUERY_END in chunk:
        t.type(b"\x1b_Gi=31;OK\x1b\\\x1b[?62;c")


def test_late_answers():
    t = Terminal(razir("--gif=late.gif"))
    t.pump(3, answer=answer_late)
    if not t.alive():
        fail("late answers: the program ended (status %s): they were taken for a key" % t.status)
        return
    t.type(b"x")
    if not t.wait(5) or t.status != 0:
        fail("late answers: a key did not end it with status 0 (%s)" % t.status)
    if not complete_gif(os.path.join(WORK, "late.gif")):
        fail("late answers: the GIF is not complete")
    t.close()


KITTY_ANSWER = b"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=1;OK\x1b\\\x1b[6;20;10t\x1b[?0u\x1b[?62;c"
XTERM_ANSWER = b"\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?1;0;1024S\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"


def answered_in_pieces(what, pieces):
    """The answer to the start's questions sent as `pieces`, each (seconds
    to wait, bytes), the first wait counted from the question: the program
    must still run after it, then end on a key with status 0."""
    t = Terminal(razir())
    if not t.pump(5, until=lambda t: QUERY_END in t.out):
        fail("%s: never asked" % what)
        t.close()
        return
    for wait, data in pieces:
        t.pump(wait)
        t.type(data)
    t.pump(1.0)
    if not t.alive():
        fail("%s: the program ended (status %s): the answer was taken for a key" % (what, t.status))
        t.close()
        return
    t.type(b"x")
    if not t.wait(5) or t.status != 0:
        fail("%s: a key did not end it with status 0 (%s)" % (what, t.status))
    t.close()


def test_answers_cut_and_dripped():
    # Cut in two across the deadline, or dripped: a partial answer that
    # completes later is still an answer. Run side by side, each its own pty.
    import threading
    runs = []
    for cut in (1, 2, 13, 26, 30, 40):
        for later in (0.35, 1.0):
            runs.append(("kitty's answer cut after %d bytes, the rest %.2f s later" % (cut, later),
                         [(0, KITTY_ANSWER[:cut]), (later, KITTY_ANSWER[cut:])]))
    for name, answer in (("kitty", KITTY_ANSWER), ("xterm", XTERM_ANSWER)):
        for every in (0.005, 0.1):
            runs.append(("%s's answer a byte every %d ms" % (name, every * 1000),
                         [(every, answer[i:i + 1]) for i in range(len(answer))]))
    threads = [threading.Thread(target=answered_in_pieces, args=run) for run in runs]
    for th in threads:
        th.start()
    for th in threads:
        th.join()


def test_endless_sender():
    # Answers that never stop coming, none of them what the host waits for.
    t = Terminal(razir("--gif=drip.gif"))
    start = time.time()
    shown = False
    while time.time() - start < 3 and not shown:
        t.type(b"\x1b[0n")
        t.pump(0.005)
        shown = pictured(t)
    if not shown:
        fail("endless sender: no picture after 3 s")
    os.kill(t.pid, signal.SIGTERM)
    end = time.time() + 5
    while time.time() < end and t.alive():
        t.type(b"\x1b[0n")
        t.pump(0.005)
    if t.alive():
        fail("endless sender: SIGTERM did not end it")
    elif t.status != -signal.SIGTERM:
        fail("endless sender: status %s, not SIGTERM's" % t.status)
    if not (t.flags() & termios.ECHO and t.flags() & termios.ICANON):
        fail("endless sender: the terminal was left raw")
    t.close()


def peak_memory_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def test_absurd_pixel_size():
    # 65535 x 65535 pixels over 1 x 2 cells, with kitty's pixels and with sixels.
    for name, answer, extra in (("kitty", answer_kitty, []), ("sixels", answer_nothing, ["--terminal=pixels"])):
        t = Terminal(razir(*extra), cols=1, rows=2, xpixel=65535, ypixel=65535)
        t.pump(2, answer=answer)
        peak = peak_memory_kb(t.pid)
        if not t.alive():
            fail("absurd pixel size (%s): it died, status %s" % (name, t.status))
        elif peak > 400 * 1024:
            fail("absurd pixel size (%s): %d MB resident" % (name, peak // 1024))
        t.type(b"x")
        t.wait(5)
        t.close()


def test_stops_reading():
    # The terminal stops reading: writes fill it up, and still TERM ends the run.
    t = Terminal(razir("--gif=stuck.gif"))
    t.pump(1.5, answer=answer_nothing)
    t.reading = False
    time.sleep(2)
    os.kill(t.pid, signal.SIGTERM)
    end = time.time() + 8
    while time.time() < end and t.alive():
        time.sleep(0.05)
    if t.alive():
        fail("stopped reading: SIGTERM did not end it")
    elif t.status != -signal.SIGTERM:
        fail("stopped reading: status %s, not SIGTERM's" % t.status)
    if not complete_gif(os.path.join(WORK, "stuck.gif")):
        fail("stopped reading: the GIF is not complete")
    t.reading = True
    t.close()


def test_signal_bytes_and_early_quit():
    # No byte raises a signal: Ctrl+\ in an answer is no SIGQUIT.
    t = Terminal(razir())
    t.pump(1.5, answer=answer_nothing)
    t.type(b"\x1c")
    t.pump(1.0)
    if t.status not in (None, 0):
        fail("a Ctrl+\\ byte: status %s, a signal" % t.status)
    t.close()
    # A QUIT while the host is still asking the terminal: it is given back.
    t = Terminal(razir())
    t.pump(0.1)
    os.kill(t.pid, signal.SIGQUIT)
    t.wait(3)
    if t.status != -signal.SIGQUIT:
        fail("an early SIGQUIT: status %s" % t.status)
    if not (t.flags() & termios.ECHO and t.flags() & termios.ICANON):
        fail("an early SIGQUIT left the terminal raw")
    t.close()


def test_ignored_quit_stays_ignored():
    t = Terminal([RAZIR, "--host=headless", "--clock=real", "--keys=none", "--gif=quiet.gif"],
                 ignore=(signal.SIGQUIT,))
    t.pump(1.0)
    os.kill(t.pid, signal.SIGQUIT)
    t.pump(0.5)
    if not t.alive():
        fail("an ignored SIGQUIT ended it (status %s)" % t.status)
        return
    os.kill(t.pid, signal.SIGTERM)
    t.wait(5)
    if t.status != -signal.SIGTERM or not complete_gif(os.path.join(WORK, "quiet.gif")):
        fail("after an ignored SIGQUIT, TERM: status %s, GIF complete %s" %
             (t.status, complete_gif(os.path.join(WORK, "quiet.gif"))))
    t.close()


def test_stop_and_go_on():
    # Ctrl+Z in the picture, then fg: the shell gets its terminal, and the
    # picture comes back whole, raw again; a key then ends it as usual.
    t = Terminal(["bash", "--norc", "--noprofile", "-i"])
    t.pump(1.0, until=lambda t: b"$ " in t.out)
    t.type(typed_command("stop", "--host=terminal --keys=none"))
    if not t.pump(10, until=pictured):
        fail("stop and go on: no picture")
        t.close()
        return
    t.pump(0.5)
    t.type(b"\x1a")
    if not t.pump(3, until=lambda t: b"Stopped" in t.out):
        fail("stop and go on: Ctrl+Z did not stop the job: %r" % t.out[-200:])
        t.close()
        return
    if t.out.rfind(LEAVE_PICTURE) < t.out.rfind(ENTER_PICTURE):
        fail("stop and go on: the picture's screen was not left on the stop")
    stopped_at = len(t.out)
    t.type(b"fg\n")
    if not t.pump(3, until=lambda t: ENTER_PICTURE in t.out[stopped_at:]):
        fail("stop and go on: fg did not bring the picture back")
    t.pump(1.0)
    lflag = t.flags()
    if lflag & (termios.ECHO | termios.ICANON | termios.ISIG):
        fail("stop and go on: the terminal is not raw again after fg")
    before = len(t.out)
    t.pump(1.0)
    if len(t.out) == before:
        fail("stop and go on: no pictures after fg")
    t.type(b"q")
    pid = process_of("stop")
    if not t.pump(5, until=lambda t: not running(pid)):
        fail("stop and go on: a key did not end it")
    if not complete_gif(os.path.join(WORK, "stop.gif")):
        fail("stop and go on: the GIF is not complete")
    t.close()


def start_xvfb():
    if not shutil.which("Xvfb"):
        return None, None
    r, w = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                         pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        c = os.read(r, 1)
        if not c:
            break
        number += c
    os.close(r)
    return x, ":" + number.decode().strip()


try:
    hangup("headless", "--host=headless --clock=real --keys=none")
    hangup("terminal", "--host=terminal --keys=none")
    xvfb, display = start_xvfb()
    if display:
        hangup("window", "--host=window --keys=none", env={"DISPLAY": display})
        xvfb.terminate()
    test_late_answers()
    test_answers_cut_and_dripped()
    test_endless_sender()
    test_absurd_pixel_size()
    test_stops_reading()
    test_signal_bytes_and_early_quit()
    test_ignored_quit_stays_ignored()
    test_stop_and_go_on()
finally:
    shutil.rmtree(WORK, ignore_errors=True)

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("hostile terminals: hangups, late and endless answers, absurd sizes, a stalled terminal, signal bytes, "
      "an ignored QUIT and Ctrl+Z with fg, each as promised")
