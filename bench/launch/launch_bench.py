#!/usr/bin/env python3
"""Launch and memory figures of the shell against a bare GTK 4 + WebKitGTK
window loading the same start page, measured in the same run and printed as
ratios (never asserted). Runs inside scripts/with-desktop.sh.

  launch to first paint   exec -> the start page's background on screen
  second launch           exec -> exit of a second copy while the first runs
  resident memory         the UI process, and with its web and network processes
"""
import argparse
import os
import statistics
import subprocess
import sys
import time
from urllib.parse import quote


def watch(args, program):
    """One launch under the paint watcher: (paint_ms, rss_ui_kib, rss_all_kib)."""
    out = subprocess.run([args.watcher, "Brisca Directory", str(args.settle_ms)] + program,
                         capture_output=True, text=True, timeout=120).stdout
    fields = dict(part.split("=") for part in out.split())
    return int(fields["paint_ms"]), int(fields["rss_ui_kib"]), int(fields["rss_all_kib"])


def paired_launches(args, shell, bare, runs):
    """Shell and bare launches alternating in pairs, so a change of load during
    the run reaches both sides alike: two lists of results, pair by pair."""
    watch(args, shell)  # warm caches and the web view's data folder
    watch(args, bare)
    pairs = [(watch(args, shell), watch(args, bare)) for _ in range(runs)]
    for side, program in ((0, shell), (1, bare)):
        if any(pair[side][0] < 0 for pair in pairs):
            sys.exit(f"never painted: {program[0]}")
    return [pair[0] for pair in pairs], [pair[1] for pair in pairs]


def median_of(results, index):
    return statistics.median(r[index] for r in results)


def median_ratio(shell, bare, index):
    """The median of the pairwise ratios shell / bare."""
    return statistics.median(s[index] / b[index] for s, b in zip(shell, bare))


def timed_exit_ms(program):
    start = time.perf_counter()
    code = subprocess.run(program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30).returncode
    return (time.perf_counter() - start) * 1000, code


def wait_for_window(timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Brisca Directory$"],
                               capture_output=True, text=True)
        if found.stdout.strip():
            return True
        time.sleep(0.05)
    return False


def tree_cpu_seconds(root):
    """CPU time used so far by a process and all its descendants."""
    parents, cpu = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        cpu[int(entry)] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    tree, grew = {root}, True
    while grew:
        more = {pid for pid, parent in parents.items() if parent in tree} - tree
        grew = bool(more)
        tree |= more
    return sum(cpu.get(pid, 0) for pid in tree)


def wait_until_quiet(pid, timeout=60):
    """Waits until the running copy and its web processes are idle (under 5% of
    one processor over half a second): the start page's first paint keeps
    software rendering busy for seconds, and second launches measured then
    measure that load. False when it never settles."""
    deadline = time.monotonic() + timeout
    before = tree_cpu_seconds(pid)
    while time.monotonic() < deadline:
        time.sleep(0.5)
        now = tree_cpu_seconds(pid)
        if now - before < 0.025:
            return True
        before = now
    return False


def second_launches(args):
    first = subprocess.Popen([args.shell], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for_window():
            sys.exit("the shell showed no window")
        if not wait_until_quiet(first.pid):
            print("the running copy never went idle; second launches measured under its load")
        timed_exit_ms([args.shell])
        times, codes = zip(*(timed_exit_ms([args.shell]) for _ in range(args.second_runs)))
    finally:
        first.terminate()
        first.wait(timeout=10)
    bare = [timed_exit_ms([args.bare, "--no-window"])[0] for _ in range(args.second_runs)]
    return statistics.median(times), set(codes), statistics.median(bare)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--watcher", required=True)
    parser.add_argument("--page", required=True, help="the start page's index.html")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--second-runs", type=int, default=21)
    parser.add_argument("--settle-ms", type=int, default=3000)
    args = parser.parse_args()
    page = "file://" + quote(os.path.abspath(args.page)) + "?path=%2Fdashboard%2Fcarriers%3Fview%3Dfind"

    load_before = os.getloadavg()
    shell, bare = paired_launches(args, [args.shell], [args.bare, page], args.runs)
    second_ms, second_codes, bare_start_ms = second_launches(args)
    load_after = os.getloadavg()

    def line(what, index, scale, unit, goal):
        print(f"{what:<34} shell {median_of(shell, index) / scale:8.1f} {unit}  "
              f"bare {median_of(bare, index) / scale:8.1f} {unit}  "
              f"ratio {median_ratio(shell, bare, index):5.2f}  (goal <= {goal})")

    print(f"{args.runs} pairs of launches, shell and bare alternating; medians, and the median of the "
          f"pairwise ratios; settle {args.settle_ms} ms before reading memory")
    # Figures from a busy machine mean little; the load says how busy it was.
    print(f"load average (1, 5, 15 min) {load_before[0]:.1f} {load_before[1]:.1f} {load_before[2]:.1f} "
          f"before, {load_after[0]:.1f} {load_after[1]:.1f} {load_after[2]:.1f} after, "
          f"on {os.cpu_count()} processors")
    line("launch to first paint", 0, 1, "ms", "1.05")
    line("resident memory, UI process", 1, 1024, "MiB", "1.10")
    line("resident memory, with web processes", 2, 1024, "MiB", "-")
    print(f"{'second launch to exit':<34} shell {second_ms:8.1f} ms  (goal <= 20 ms median of {args.second_runs}; "
          f"exit codes {sorted(second_codes)})")
    print(f"{'  reference: bare WebKit process':<34} start to exit {bare_start_ms:.1f} ms, "
          f"ratio {second_ms / bare_start_ms:.2f}")


if __name__ == "__main__":
    main()
