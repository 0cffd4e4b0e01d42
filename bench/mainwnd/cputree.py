#!/usr/bin/env python3
"""cputree.py OUT [--shot SECONDS PNG] -- COMMAND...

Runs COMMAND (stdout and stderr as they are) and writes to OUT one line:
  wall W cpu C main M helpers H rss_mb R helpers_rss_mb HR
C is the CPU seconds (user + system) of the whole process tree: M, what the
process and the children it waited for used (its rusage at exit), plus H,
what its other descendants (a browser engine's helper processes) had used at
the last look before the process ended. A helper the process waited for
during its own shutdown is then counted twice: the figure errs against the
measured program, never for it. R is the largest resident set of the tree
(the process, or the largest child it waited for); HR the largest sum of the
resident sets of its other descendants at one look (the browser engine's
renderer and helper processes). With --shot, the whole X
screen is saved to PNG (ImageMagick's import) SECONDS after the start.
"""
import os
import subprocess
import sys
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(name))
    found, todo = [], [root]
    while todo:
        for c in children.get(todo.pop(), []):
            found.append(c)
            todo.append(c)
    return found


def self_cpu(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    args = sys.argv[1:]
    out = args.pop(0)
    shot = None
    if args[0] == "--shot":
        shot = (float(args[1]), args[2])
        args = args[3:]
    if args[0] == "--":
        args = args[1:]
    start = time.monotonic()
    proc = subprocess.Popen(args)
    helpers = {}
    helpers_rss = [0]
    done = threading.Event()

    def watch():
        while not done.is_set():
            rss = 0
            for pid in descendants(proc.pid):
                cpu = self_cpu(pid)
                if cpu is not None:
                    helpers[pid] = cpu
                rss += resident_kb(pid)
            helpers_rss[0] = max(helpers_rss[0], rss)
            done.wait(0.2)

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    if shot:
        def take():
            if not done.wait(shot[0]):
                subprocess.run(["import", "-window", "root", shot[1]], check=False)
        threading.Thread(target=take, daemon=True).start()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    done.set()
    watcher.join()
    main_cpu = usage.ru_utime + usage.ru_stime
    helper_cpu = sum(helpers.values())
    with open(out, "w") as f:
        f.write(f"wall {wall:.2f} cpu {main_cpu + helper_cpu:.2f} main {main_cpu:.2f} "
                f"helpers {helper_cpu:.2f} rss_mb {usage.ru_maxrss // 1024} "
                f"helpers_rss_mb {helpers_rss[0] // 1024}\n")
    code = os.waitstatus_to_exitcode(status)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
