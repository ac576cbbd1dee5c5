#!/usr/bin/env python3
"""Times whole processes: a warm-up of each, then RUNS rounds in which every
tool of a job runs once (the order turning round from one round to the next),
then the median wall time, the fastest run, the largest peak RSS and the
median CPU time (user + system) of each.
Usage: measure.py SPAWN_TIME RUNS JOBFILE  (SPAWN_TIME: the built spawn_time.c)
JOBFILE: blocks separated by blank lines; a block's first line names the job,
each further line is 'TOOL<TAB>WORKDIR<TAB>COMMAND...' (tab-separated words).
The first tool of a job is the one the ratios are taken to."""
import statistics
import subprocess
import sys


def run(workdir, argv):
    done = subprocess.run([SPAWN] + argv, cwd=workdir, stdout=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("failed: %s (status %d)" % (" ".join(argv), done.returncode))
    wall, peak, cpu = done.stdout.split()
    return float(wall), int(peak), float(cpu)  # seconds, KiB, seconds


def main():
    global SPAWN
    SPAWN = sys.argv[1]
    runs = int(sys.argv[2])
    jobs = []
    for block in open(sys.argv[3]).read().strip().split("\n\n"):
        lines = block.strip().split("\n")
        tools = []
        for line in lines[1:]:
            words = line.split("\t")
            tools.append((words[0], words[1], words[2:]))
        jobs.append((lines[0], tools))
    for name, tools in jobs:
        for _tool, workdir, argv in tools:  # warm-up
            run(workdir, argv)
        walls = {t[0]: [] for t in tools}
        rss = {t[0]: 0 for t in tools}
        cpus = {t[0]: [] for t in tools}
        for r in range(runs):
            turned = tools[r % len(tools):] + tools[:r % len(tools)]
            for tool, workdir, argv in turned:
                wall, peak, cpu = run(workdir, argv)
                walls[tool].append(wall)
                cpus[tool].append(cpu)
                rss[tool] = max(rss[tool], peak)
        base = statistics.median(walls[tools[0][0]])
        cpu_base = statistics.median(cpus[tools[0][0]])
        for tool, _w, _a in tools:
            median = statistics.median(walls[tool])
            cpu = statistics.median(cpus[tool])
            print("%s\t%s\t%.2f\t%.2f\t%.1f\t%.2f\t%.2f\t%.2f" % (
                name, tool, median * 1000, min(walls[tool]) * 1000, rss[tool] / 1024, median / base,
                cpu * 1000, cpu / cpu_base if cpu_base > 0 else float("nan")))


main()
