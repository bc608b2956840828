#!/usr/bin/env python3
"""Runs each kestrel program of this folder beside its CPython twin, alternating, and prints
the best CPU time (user + system) and peak memory (max RSS) of each, with the kestrel/CPython
time ratio. CPU time rather than wall time, so that other work on the machine counts little.

    bench/programs/compare.py [--runs N] [--reported] [--tree | --compiled] BUILD_BIN_DIR

kestrel runs in its compiled form, the default; --tree walks the tree instead (--compiled names
the default). --reported also runs each kestrel program through the run controller (kestrel-run
without --bare) and prints its statistics line. Both interpreters run the same algorithm; every pair
must print the same result. Needs GNU time (/usr/bin/time).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ["calls", "loop", "sequence", "sort", "ring", "arith"]


def run(command):
    """CPU seconds, max RSS in KiB, standard output and standard error of one run."""
    # Measured by GNU time, which starts the program from a small process of its own: a child
    # forked from this script would count the script's memory as its own.
    with tempfile.NamedTemporaryFile("r") as usage_file:
        done = subprocess.run(
            ["/usr/bin/time", "-q", "-f", "%U %S %M", "-o", usage_file.name] + command,
            capture_output=True, text=True, check=False)
        user, system, rss = usage_file.read().split()[-3:]
    seconds = float(user) + float(system)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {done.stderr}")
    return seconds, int(rss), done.stdout.strip(), done.stderr.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--reported", action="store_true")
    choice = parser.add_mutually_exclusive_group()
    choice.add_argument("--tree", action="store_true")
    choice.add_argument("--compiled", action="store_true")
    args = parser.parse_args()
    kestrel_run = os.path.join(args.bin_dir, "kestrel-run")
    print(f"{'program':<10} {'kestrel s':>10} {'CPython s':>10} {'ratio':>6} "
          f"{'kestrel KiB':>12} {'CPython KiB':>12}")
    for name in PROGRAMS:
        kes = os.path.join(HERE, name + ".kes")
        py = os.path.join(HERE, name + ".py")
        best = {"kestrel": (float("inf"), 0), "python": (float("inf"), 0)}
        results = set()
        for _ in range(args.runs):
            bare = [kestrel_run, "--bare"] + (["--tree"] if args.tree else ["--compiled"])
            for who, command in (("kestrel", bare + [kes]),
                                 ("python", [sys.executable, py])):
                seconds, rss, out, _ = run(command)
                results.add(out)
                best[who] = (min(best[who][0], seconds), max(best[who][1], rss))
        if len(results) != 1:
            sys.exit(f"{name}: the results differ: {sorted(results)}")
        ratio = best["kestrel"][0] / best["python"][0]
        print(f"{name:<10} {best['kestrel'][0]:>10.3f} {best['python'][0]:>10.3f} {ratio:>6.2f} "
              f"{best['kestrel'][1]:>12} {best['python'][1]:>12}")
        if args.reported:
            _, rss, _, stats = run([kestrel_run, kes])
            print(f"{'':<10} reported: {stats} (max RSS {rss} KiB)")


if __name__ == "__main__":
    main()
