#!/usr/bin/python3
"""The break-out rules of the Profitability System over a parameter grid, as
the Python tools traders use would run them; a peer of zelvora-backtest in
bench/sweep.sh.

  sweep.py numba  CSV FROM TO XSPEC YSPEC ZSPEC THREADS
  sweep.py python CSV FROM TO XSPEC YSPEC ZSPEC PROCESSES EVERY
  sweep.py loop   CSV FROM TO XSPEC YSPEC ZSPEC PROCESSES EVERY

numba:  one numba-jitted loop, parallel over the combinations (prange), in
        single precision, with each day's change worked out once (as
        zelvora-backtest does).
python: plain Python run as event-driven backtesting libraries run a
        strategy: a bar object handed to the strategy's next() each day, the
        position kept by a broker object that books the trades. Spread over
        PROCESSES processes (as their optimisers do); it runs every EVERY-th
        combination of the grid and scales its time up.
loop:   the same in one bare Python function per combination, no objects:
        the fastest plain Python can be, for comparison.

Record r of the data set is data row r - 1 of the CSV (close: column 5).
Prints one tab-separated line: tool, combinations run, wall seconds of the
sweep itself (the numba compile and the pool start excluded), the same scaled
to the whole grid, CPU seconds (all threads or processes) and the same
scaled, and the best combination with its ranking figure (closed profit plus
the open position's value).
"""
import csv
import multiprocessing
import sys
import time
from decimal import Decimal

import numpy as np


def grid_values(spec):
    """Values of a number, list or start:stop:step range, exact in decimal."""
    values = []
    for item in spec.split(","):
        if ":" in item:
            start, stop, step = (Decimal(p) for p in item.split(":"))
            k = 0
            while (start + k * step <= stop) if step > 0 else (start + k * step >= stop):
                values.append(start + k * step)
                k += 1
        else:
            values.append(Decimal(item))
    return np.array([np.float32(str(v)) for v in values], dtype=np.float32)


def read_closes(path, first, last):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))[1:]
    closes = [rows[r - 2][4] for r in range(first, last + 1)]
    return np.array(closes, dtype=np.float32)


def prepare(closes):
    """Each stepped day's |change| and break-out direction, in single precision."""
    prev, cur = closes[:-1], closes[1:]
    with np.errstate(divide="ignore", invalid="ignore"):
        change = np.where(prev == 0, np.float32(0),
                          cur / prev * np.float32(100) - np.float32(100)).astype(np.float32)
    return np.abs(change), np.where(change > 0, 1, -1).astype(np.int32)


def combos(xs, ys, zs):
    x, y, z = np.meshgrid(xs, ys, zs, indexing="ij")
    return x.ravel(), y.ravel(), z.ravel()


def run_numba(closes, xs, ys, zs, threads):
    import numba
    from numba import njit, prange
    numba.set_num_threads(threads)

    @njit(parallel=True, error_model="numpy")
    def sweep(close, mag, direction, xs, ys, zs, figure):
        hundred = np.float32(100.0)
        zero = np.float32(0.0)
        entry_best = np.float32(0.1)
        for i in prange(xs.shape[0]):
            x = xs[i]
            y = ys[i]
            z = zs[i]
            position = 0
            entry = zero
            best = zero
            stop = y
            long_profit = zero
            short_profit = zero
            for k in range(mag.shape[0]):
                c = close[k + 1]
                retrace = zero
                if position != 0:
                    profit = (c - entry) * np.float32(position)
                    if profit > best:
                        best = profit
                    retrace = profit * hundred / best - hundred
                if position == 0:
                    if mag[k] > x:
                        position = direction[k]
                        entry = c
                        best = entry_best
                elif retrace < zero and -retrace > stop:
                    if position == 1:
                        long_profit += c - entry
                    else:
                        short_profit += entry - c
                    stop = y
                    position = 0
                if z > zero:
                    stop = stop - stop * z / hundred
            open_profit = zero
            if position != 0:
                open_profit = (close[-1] - entry) * np.float32(position)
            figure[i] = (long_profit + short_profit) + open_profit

    mag, direction = prepare(closes)
    x, y, z = combos(xs, ys, zs)
    figure = np.zeros(x.shape[0], dtype=np.float32)
    sweep(closes[:3], mag[:2], direction[:2], x[:8], y[:8], z[:8], figure[:8])  # compile
    started, cpu = time.perf_counter(), time.process_time()
    sweep(closes, mag, direction, x, y, z, figure)
    seconds, cpu = time.perf_counter() - started, time.process_time() - cpu
    best = int(np.argmax(figure))
    return x.shape[0], seconds, seconds, cpu, cpu, (x[best], y[best], z[best], figure[best])


def python_rules(closes, x, y, z):
    """One combination, day by day, in plain Python."""
    position = 0
    entry = best = 0.0
    stop = y
    long_profit = short_profit = 0.0
    for d in range(1, len(closes)):
        c, p = closes[d], closes[d - 1]
        change = 0.0 if p == 0 else c / p * 100.0 - 100.0
        retrace = 0.0
        if position != 0:
            profit = (c - entry) * position
            if profit > best:
                best = profit
            retrace = profit * 100.0 / best - 100.0
        if position == 0:
            if abs(change) > x:
                position = 1 if change > 0 else -1
                entry = c
                best = 0.1
        elif retrace < 0 and -retrace > stop:
            if position == 1:
                long_profit += c - entry
            else:
                short_profit += entry - c
            stop = y
            position = 0
        if z > 0:
            stop = stop - stop * z / 100.0
    open_profit = (closes[-1] - entry) * position if position != 0 else 0.0
    return long_profit + short_profit + open_profit


class Bar:
    __slots__ = ("number", "close")

    def __init__(self, number, close):
        self.number = number
        self.close = close


class Broker:
    """Holds the position and books each closed trade."""

    def __init__(self):
        self.position = 0
        self.entry_price = 0.0
        self.trades = []

    def open(self, direction, bar):
        self.position = direction
        self.entry_price = bar.close

    def close(self, bar):
        profit = (bar.close - self.entry_price) * self.position
        self.trades.append((self.position, self.entry_price, bar.close, profit))
        self.position = 0
        return profit

    def open_profit(self, bar):
        return (bar.close - self.entry_price) * self.position if self.position else 0.0


class BreakoutStrategy:
    """The break-out rules as a strategy that sees one bar at a time."""

    def __init__(self, broker, x, y, z):
        self.broker, self.x, self.y, self.z = broker, x, y, z
        self.stop = y
        self.best = 0.0
        self.previous = None

    def next(self, bar):
        previous, self.previous = self.previous, bar
        if previous is None:
            return
        p = previous.close
        change = 0.0 if p == 0 else bar.close / p * 100.0 - 100.0
        broker = self.broker
        retrace = 0.0
        if broker.position:
            profit = broker.open_profit(bar)
            if profit > self.best:
                self.best = profit
            retrace = profit * 100.0 / self.best - 100.0
        if not broker.position:
            if abs(change) > self.x:
                broker.open(1 if change > 0 else -1, bar)
                self.best = 0.1
        elif retrace < 0 and -retrace > self.stop:
            broker.close(bar)
            self.stop = self.y
        if self.z > 0:
            self.stop = self.stop - self.stop * self.z / 100.0


def event_rules(bars, x, y, z):
    """One combination as an event-driven backtest runs it."""
    broker = Broker()
    strategy = BreakoutStrategy(broker, x, y, z)
    for bar in bars:
        strategy.next(bar)
    return sum(t[3] for t in broker.trades) + broker.open_profit(bars[-1])


_closes = None
_bars = None
_rules = None


def _init(closes, events):
    global _closes, _bars, _rules
    _closes = closes
    _bars = [Bar(i, c) for i, c in enumerate(closes)]
    _rules = events


def _one(params):
    x, y, z = params
    cpu = time.process_time()
    if _rules:
        figure = event_rules(_bars, x, y, z)
    else:
        figure = python_rules(_closes, x, y, z)
    return figure, params, time.process_time() - cpu


def run_python(closes, xs, ys, zs, processes, every, events):
    x, y, z = combos(xs, ys, zs)
    picked = [(float(x[i]), float(y[i]), float(z[i])) for i in range(0, x.shape[0], every)]
    values = [float(c) for c in closes]
    with multiprocessing.Pool(processes, initializer=_init, initargs=(values, events)) as pool:
        pool.map(_one, picked[:processes])  # the workers started
        started = time.perf_counter()
        results = pool.map(_one, picked, chunksize=max(1, len(picked) // (8 * processes)))
        seconds = time.perf_counter() - started
    figure, params, _ = max(results, key=lambda r: r[0])
    cpu = sum(r[2] for r in results)
    scale = x.shape[0] / len(picked)
    return len(picked), seconds, seconds * scale, cpu, cpu * scale, (*params, figure)


def main():
    tool, path, first, last, xspec, yspec, zspec = sys.argv[1:8]
    closes = read_closes(path, int(first), int(last))
    xs, ys, zs = grid_values(xspec), grid_values(yspec), grid_values(zspec)
    if tool == "numba":
        run, ran = run_numba(closes, xs, ys, zs, int(sys.argv[8])), "numba"
    else:
        run, ran = run_python(closes, xs, ys, zs, int(sys.argv[8]), int(sys.argv[9]),
                              tool == "python"), tool
    count, seconds, whole, cpu, whole_cpu, best = run
    print(f"{ran}\t{count}\t{seconds:.4f}\t{whole:.4f}\t{cpu:.4f}\t{whole_cpu:.4f}\t"
          f"x {best[0]:g} y {best[1]:g} z {best[2]:g} total+open {best[3]:.7g}")


if __name__ == "__main__":
    main()
