#!/usr/bin/python3
"""The benchmark picture drawn by matplotlib (Agg): the price bars of a CSV
window (Date,Open,High,Low,Close) with vlines and hlines, a panel above them
with the 14-day rate of change and its zero line, 640x480 PNG.
Usage: chart.py WINDOW.csv OUT.png"""
import csv
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

PERIOD = 14

with open(sys.argv[1], newline="") as f:
    rows = list(csv.reader(f))[1:]
high = [float(r[2]) for r in rows]
low = [float(r[3]) for r in rows]
close = [float(r[4]) for r in rows]
x = list(range(1, len(rows) + 1))
roc_x = x[PERIOD:]
roc = [(close[i] - close[i - PERIOD]) / close[i - PERIOD] * 100 for i in range(PERIOD, len(close))]

fig = plt.figure(figsize=(6.4, 4.8), dpi=100, facecolor="black")
panel = fig.add_axes([0.02, 0.76, 0.96, 0.21], facecolor="black")
panel.plot(roc_x, roc, color="#5555FF", linewidth=1)
panel.axhline(0, color="white", linestyle=":", linewidth=1)
panel.set_xlim(0, len(rows) + 1)
panel.set_xticks([])
price = fig.add_axes([0.02, 0.05, 0.96, 0.67], facecolor="black")
price.vlines(x, low, high, color="#AAAAAA", linewidth=1)
price.hlines(close, [v for v in x], [v + 0.5 for v in x], color="#AAAAAA", linewidth=1)
price.set_xlim(0, len(rows) + 1)
fig.savefig(sys.argv[2], dpi=100, facecolor="black")
