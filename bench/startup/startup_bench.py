#!/usr/bin/env python3
"""Times the real game's start-up and its frames on Mesa's software rasterizer, from outside.

    bench/startup/startup_bench.py [--runs N] [--cores LIST] [--rasterizer-threads N]
                                   [--out DIR] GAME_BINARY

Each run starts the game program three times on a private Xvfb (1920 x 1080) with the debug
text on, pinned to the cores LIST (taskset, default 0-3) with LP_NUM_THREADS rasterizer threads
(default 4), using the probes and inputs of scripts/e2e-first-level:

1. A fresh data folder, up to the title:
    first frame     seconds from the start to the first buffer swap (the splash's first frame)
    splash shown    the span (seconds from the start) in which looks at the display found the
                    splash, each look timed by its reads
    title           seconds from the start until the title screen shows
    RSS at title    resident memory (MiB) one second after the title showed
    idle title      cores used by all threads over 5 s on the title screen
    title 15 s: ... the memory figures below, 15 s after the title showed
    idle title later  cores used over the 5 s after that, the background loaded
    quit on TERM    seconds from SIGTERM to the end of the process
2. The same data folder again (no splash is due), then the first path of a new player:
    again: first frame, again: title, again: RSS at title   as above
    mail fps        frames a second over 5 s while the first company mail shows
    idle facility   cores used over 5 s on the facility map after the mail
    level fps       frames a second over 5 s in the first level with the code editor
    level 15 s: ... the memory figures below, 15 s after the first level showed
    quit on TERM in level
3. A fresh data folder, SIGTERM half a second after the start:
    TERM while loading   seconds until the process has ended

The memory figures, in MiB, from the process's memory map (/proc/PID/smaps) and its log:
    RSS             resident memory
    PSS             resident memory with each page shared with other processes counted by its
                    share (the libraries' code is shared with every other program using them)
    textures        what the GPU driver holds for the game's textures, as the game counts it
                    (its log's last "MiB of textures in all"); Mesa's software rasterizer keeps
                    them in the process's own memory, so they are part of the anonymous pages
    other anonymous the rest of the anonymous pages (heap, the driver's compiled shaders and
                    rasterizer bins, thread stacks)
    program file    pages of the program file (code and the embedded data read so far)
    libraries       pages of the shared libraries (Mesa and LLVM the largest)

Frames are counted by a small preloaded library (frame_clock.c beside this script) that notes
the time of every buffer swap, and the start is watched through a few small rectangles of the
(24-bit) display read by screen_probe.c; both are compiled with cc at each run. The load average
before and after each run is printed with the figures: other work on the machine slows
everything measured here. Logs of each run stay in DIR (default: a new temporary folder).

Exit status 0 when every run finished, 1 when a run failed, 2 for a usage error.
"""

import argparse
import importlib.machinery
import importlib.util
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SAMPLE_S = 5.0  # each frame rate and idle figure is taken over this long
SETTLE_S = 1.0  # after a screen shows, before it is measured
TERM_AFTER_S = 0.5  # the third start gets SIGTERM this long after its start
MEMORY_AFTER_S = 15.0  # the memory of a screen is measured this long after it showed
POLL_S = 0.02  # between two looks at the display while the start is watched
TOOL_TIMEOUT_S = 120  # the longest an input or a look at the window may take
EXIT_DEADLINE_S = 60


def load_e2e():
    """The end-to-end script as a module: its probes, screenshots and inputs."""
    path = ROOT / "scripts" / "e2e-first-level"
    loader = importlib.machinery.SourceFileLoader("e2e_first_level", str(path))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


e2e = load_e2e()
Failure = e2e.Failure


def log(message):
    print(f"startup-bench: {message}", file=sys.stderr, flush=True)


def build_helpers(work):
    """The preloaded frame clock and the screen probe, compiled from their sources beside this
    script."""
    library = work / "frame_clock.so"
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", str(library),
                    str(HERE / "frame_clock.c"), "-ldl"], check=True)
    probe = work / "screen_probe"
    subprocess.run(["cc", "-O2", "-o", str(probe), str(HERE / "screen_probe.c"), "-lX11"],
                   check=True)
    return library, probe


# The rectangles the start is watched through: the title's two probes (scripts/e2e), the
# splash picture's middle and a band of the black cover left of it.
WATCHED = ((860, 738, 200, 42), (8, 1060, 20, 12), (900, 500, 120, 80), (700, 400, 40, 280))


class Regions:
    """Pixels of a few rectangles of the display, as screen_probe read them; pixel() answers
    for points inside them only, as the probes of the title and splash ask."""

    def __init__(self, data, rects):
        self.parts = []
        offset = 0
        for x, y, w, h in rects:
            self.parts.append((x, y, w, h, offset))
            offset += w * h * 3
        if len(data) != offset:
            raise Failure("the screen probe read fewer pixels than asked for")
        self.data = data

    def pixel(self, px, py):
        for x, y, w, h, offset in self.parts:
            if x <= px < x + w and y <= py < y + h:
                at = offset + ((py - y) * w + (px - x)) * 3
                return tuple(self.data[at : at + 3])
        raise Failure(f"({px}, {py}) lies outside the watched rectangles")


def cpu_seconds(pid):
    """User and system time of every thread of the process so far, in seconds."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    raise Failure("no VmRSS in the process status")


TEXTURES_IN_ALL = re.compile(r"([0-9.]+) MiB of textures in all")


def memory_figures(pid, program, game_log, label):
    """The memory figures of the process (see the top of this file), each named after `label`."""
    totals = {"Rss": 0, "Pss": 0}
    split = {"anonymous": 0, "program file": 0, "libraries": 0}
    kind = None
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        fields = line.split(None, 5)
        if "-" in fields[0] and not fields[0].endswith(":"):  # a mapping's first line
            path = fields[5] if len(fields) > 5 else ""
            if not path.startswith("/"):
                kind = "anonymous"  # [heap], [stack], anonymous mappings
            elif Path(path) == program:
                kind = "program file"
            else:
                kind = "libraries"
        elif fields[0] in ("Rss:", "Pss:"):
            kilobytes = int(fields[1])
            totals[fields[0][:-1]] += kilobytes
            if fields[0] == "Rss:":
                split[kind] += kilobytes
    counted = TEXTURES_IN_ALL.findall(game_log.read_text(errors="replace"))
    textures = float(counted[-1]) if counted else 0.0
    return {f"{label}: RSS": totals["Rss"] / 1024, f"{label}: PSS": totals["Pss"] / 1024,
            f"{label}: textures": textures,
            f"{label}: other anonymous": split["anonymous"] / 1024 - textures,
            f"{label}: program file": split["program file"] / 1024,
            f"{label}: libraries": split["libraries"] / 1024}


class Frames:
    """The swap times the preloaded library wrote, in seconds of the monotonic clock."""

    def __init__(self, path):
        self.path = path

    def times(self):
        try:
            data = self.path.read_bytes()
        except FileNotFoundError:
            return []
        count = len(data) // 8
        return [int.from_bytes(data[i * 8 : i * 8 + 8], sys.byteorder) / 1e9 for i in range(count)]

    def first(self):
        times = self.times()
        return times[0] if times else None

    def rate(self, start, end):
        return sum(1 for t in self.times() if start <= t < end) / (end - start)


class Run(e2e.Session):
    """One start of the game, with the measuring added to the end-to-end session."""

    def __init__(self, args, work, data=None):
        super().__init__(argparse.Namespace(game=args.game, out_dir=work / "out"), work)
        self.bench = args
        self.data = data
        self.out.mkdir(exist_ok=True)
        self.frames = Frames(work / "frames.bin")
        self.started = None

    def start_display(self):
        super().start_display()
        if self.data is not None:  # a later start of the same data folder
            self.env["XDG_DATA_HOME"] = str(self.data)
        preload = [p for p in (self.env.get("LD_PRELOAD", ""), str(self.bench.frame_clock)) if p]
        self.env.update({
            "LD_PRELOAD": ":".join(preload),
            "LP_NUM_THREADS": str(self.bench.rasterizer_threads),
            "TESSARINE_FRAME_CLOCK": str(self.frames.path),
            "TESSARINE_DEBUG_TEXT": "1",
            # Every texture made and released, with the total the driver holds.
            "SPDLOG_LEVEL": "tessarine::gpu::textures=debug,info",
        })

    def start_game(self):
        (self.work / "cwd").mkdir(exist_ok=True)
        self.game_log = open(self.out / "game.log", "wb")
        self.started = time.monotonic()
        self.game = subprocess.Popen(
            ["taskset", "-c", self.bench.cores, str(self.args.game)], cwd=self.work / "cwd",
            env=self.env, preexec_fn=e2e.end_with_parent, stdin=subprocess.DEVNULL,
            stdout=self.game_log, stderr=subprocess.STDOUT)

    def tool(self, command, timeout=TOOL_TIMEOUT_S):
        # A machine busy with a slow start can hold the display's tools up for long.
        return super().tool(command, timeout=max(timeout, TOOL_TIMEOUT_S))

    def since_start(self, moment):
        return None if moment is None else moment - self.started

    def memory(self, label, shown_at):
        """The memory figures MEMORY_AFTER_S after `shown_at` (monotonic seconds)."""
        time.sleep(max(0.0, shown_at + MEMORY_AFTER_S - time.monotonic()))
        self.game_ended()
        return memory_figures(self.game.pid, self.args.game, self.out / "game.log", label)

    def find_window(self):
        found = self.tool(["xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid",
                           str(self.game.pid), "--name", "^Tessarine$"], timeout=120)
        self.window = found.split()[0]

    def watch_start(self, title_deadline_s=120):
        """Looks at the watched rectangles of the display until the title shows: when the
        splash picture and the title were first seen, and when the splash was last seen."""
        splash_seen, splash_last, deadline = None, None, time.monotonic() + title_deadline_s
        command = [str(self.bench.screen_probe)] + [str(v) for rect in WATCHED for v in rect]
        while time.monotonic() < deadline:
            self.game_ended()
            probed = subprocess.run(command, env=self.env, capture_output=True, timeout=30)
            if probed.returncode != 0:
                continue
            # A look counts at the middle of its reads: starting the probe itself can take
            # seconds on a loaded machine.
            clock, pixels = probed.stdout.split(b"\n", 1)
            before, after = (float(v) for v in clock.split())
            taken = (before + after) / 2
            shot = Regions(pixels, WATCHED)
            if splash_showing(shot):
                splash_seen = splash_seen or taken
                splash_last = taken
            elif self.failing("title", shot) is None:
                return {"splash": (self.since_start(splash_seen), self.since_start(splash_last)),
                        "title": self.since_start(taken)}
            time.sleep(POLL_S)
        raise Failure(f"the title did not show within {title_deadline_s} s")

    def idle_cores(self):
        before, start = cpu_seconds(self.game.pid), time.monotonic()
        time.sleep(SAMPLE_S)
        return (cpu_seconds(self.game.pid) - before) / (time.monotonic() - start)

    def frame_rate(self):
        start = time.monotonic()
        time.sleep(SAMPLE_S)
        return self.frames.rate(start, time.monotonic())

    def terminate(self):
        sent = time.monotonic()
        self.game.send_signal(signal.SIGTERM)
        try:
            self.game.wait(EXIT_DEADLINE_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"the game did not end within {EXIT_DEADLINE_S} s of SIGTERM") from None
        return time.monotonic() - sent


def splash_showing(shot):
    """Whether the splash picture (398 x 318, centred over black) is in the window: its middle
    holds colour while the band just outside its left edge is black."""
    middle = [shot.pixel(x, y) for x in range(900, 1020, 8) for y in range(500, 580, 8)]
    outside = [shot.pixel(x, y) for x in range(700, 740, 8) for y in range(400, 680, 20)]
    lit = sum(1 for p in middle if max(p) > 40)
    return lit > len(middle) // 2 and all(max(p) <= 8 for p in outside)


def first_start(args, work):
    """A fresh player's start, to the title; returns the figures and the data folder."""
    run = Run(args, work)
    try:
        run.start_display()
        run.start_game()
        seen = run.watch_start()
        title_at = run.started + seen["title"]
        first = run.since_start(run.frames.first())
        time.sleep(SETTLE_S)
        figures = {"first frame": first, "splash shown": seen["splash"], "title": seen["title"],
                   "RSS at title": resident_mib(run.game.pid), "idle title": run.idle_cores()}
        # The pictures of the later screens load in the background after the title shows.
        figures.update(run.memory("title 15 s", title_at))
        figures["idle title later"] = run.idle_cores()
        figures["quit on TERM"] = run.terminate()
        return figures, work / "data"
    finally:
        run.stop()


def second_start(args, work, data):
    """A start of the same data folder (no splash is due), then the first path of play."""
    run = Run(args, work, data)
    try:
        run.start_display()
        run.start_game()
        seen = run.watch_start()
        figures = {"again: first frame": run.since_start(run.frames.first()),
                   "again: title": seen["title"]}
        run.find_window()
        time.sleep(SETTLE_S)
        figures["again: RSS at title"] = resident_mib(run.game.pid)
        run.move(*run.point("aside"))
        run.key("Up")
        run.key("Return")
        run.wait_for("mail-arriving", 60)
        time.sleep(SETTLE_S)
        figures["mail fps"] = run.frame_rate()
        run.wait_for("mail-acknowledge", 60)
        run.key("Return")
        run.wait_for("facility", 20)
        time.sleep(SETTLE_S)
        figures["idle facility"] = run.idle_cores()
        run.key("Return")
        if run.wait_for_one(["notice-revealed", "world"], 20, "the level did not open") != "world":
            e2e.acknowledge_notices(run, "world", 60)
        level_at = time.monotonic()
        time.sleep(SETTLE_S)
        figures["level fps"] = run.frame_rate()
        figures.update(run.memory("level 15 s", level_at))
        figures["quit on TERM in level"] = run.terminate()
        return figures
    finally:
        run.stop()


def early_term(args, work):
    """How long a SIGTERM during loading takes to end the game."""
    run = Run(args, work)
    try:
        run.start_display()
        run.start_game()
        time.sleep(TERM_AFTER_S)
        return {"TERM while loading": run.terminate()}
    finally:
        run.stop()


def one_run(args, base):
    figures = {}
    for name in ("first", "second", "term"):
        (base / name).mkdir(parents=True)
    found, data = first_start(args, base / "first")
    figures.update(found)
    figures.update(second_start(args, base / "second", data))
    figures.update(early_term(args, base / "term"))
    return figures


def shown(value):
    if value is None:
        return "-"
    if isinstance(value, tuple):
        return " to ".join(shown(v) for v in value)
    return f"{value:.2f}"


def report(runs):
    names = list(runs[0])
    print(f"{'figure':30}" + "".join(f"{f'run {i + 1}':>16}" for i in range(len(runs)))
          + f"{'median':>10}")
    for name in names:
        values = [run[name] for run in runs]
        numbers = [v for v in values if isinstance(v, (int, float))]
        middle = shown(statistics.median(numbers)) if len(numbers) == len(values) else ""
        print(f"{name:30}" + "".join(f"{shown(v):>16}" for v in values) + f"{middle:>10}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cores", default="0-3", help="taskset core list for the game")
    parser.add_argument("--rasterizer-threads", type=int, default=4)
    parser.add_argument("--out", type=Path, help="where each run keeps its logs and data "
                        "(default: a new temporary folder)")
    parser.add_argument("game", type=Path, metavar="GAME_BINARY")
    return parser.parse_args()


def main():
    args = parse_args()
    if not os.access(args.game, os.X_OK) or args.runs < 1:
        print("startup-bench: give an executable game program and at least one run",
              file=sys.stderr)
        return 2
    args.game = args.game.resolve()
    out = args.out or Path(tempfile.mkdtemp(prefix="tessarine-startup-"))
    log(f"logs and pictures of the runs in {out}")
    runs = []
    with tempfile.TemporaryDirectory(prefix="tessarine-frame-clock-") as work:
        args.frame_clock, args.screen_probe = build_helpers(Path(work))
        for number in range(args.runs):
            load = os.getloadavg()[0]
            try:
                figures = one_run(args, out / f"run-{number + 1}")
            except Failure as failure:
                print(f"startup-bench: run {number + 1} FAILED: {failure}", file=sys.stderr)
                return 1
            figures["load before"] = load
            figures["load after"] = os.getloadavg()[0]
            runs.append(figures)
            log(f"run {number + 1} of {args.runs} done")
    print(f"{args.game}, cores {args.cores}, {args.rasterizer_threads} rasterizer threads, "
          f"{os.cpu_count()} cores on the machine; times in seconds, memory in MiB")
    report(runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
