"""Draws the tables of bench/run as one chart: per table, the frames per second of each filter
and size on the photo frames and on the generated noise frames, ffmpeg's nearest filter beside
them, and the bound the minimal work allows as a mark over the bars (log scale).

usage: chart.py DATA.tsv OUT.png
DATA.tsv: one row per filter and size, tab-separated:
table, label, size, ours, ours on noise, ffmpeg, bound (frames per second; '-' where none).
"""

import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def number(text):
    try:
        value = float(text)
    except ValueError:
        return None
    return value if value > 0 else None


def read_tables(path):
    tables = {}
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 7:
                continue
            table, label, size = fields[:3]
            figures = [number(field) for field in fields[3:]]
            tables.setdefault(table, []).append((f"{label}\n{size}", *figures))
    return tables


def draw(axes, title, rows):
    kinds = (("ours, photo frames", "tab:blue"), ("ours, noise frames", "tab:cyan"),
             ("ffmpeg's nearest filter", "tab:orange"))
    width = 0.27
    for k, (name, colour) in enumerate(kinds):
        xs = [i + (k - 1) * width for i, row in enumerate(rows) if row[1 + k]]
        ys = [row[1 + k] for row in rows if row[1 + k]]
        axes.bar(xs, ys, width, label=name, color=colour)
    bounds = [(i, row[4]) for i, row in enumerate(rows) if row[4]]
    if bounds:
        axes.scatter([i for i, _ in bounds], [b for _, b in bounds], marker="_", s=900,
                     color="black", label="bound of the minimal work", zorder=3)
    axes.set_yscale("log")
    axes.set_ylabel("frames per second")
    axes.set_title(title)
    axes.set_xticks(range(len(rows)))
    axes.set_xticklabels([row[0] for row in rows], rotation=60, ha="right", fontsize=7)
    axes.grid(axis="y", which="both", alpha=0.3)
    axes.legend(fontsize=7, loc="upper left", bbox_to_anchor=(1.01, 1.0))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: chart.py DATA.tsv OUT.png")
    tables = read_tables(sys.argv[1])
    if not tables:
        sys.exit("chart.py: no rows in " + sys.argv[1])
    figure, axes = plt.subplots(len(tables), 1, squeeze=False,
                                figsize=(max(11, 2 + 0.6 * max(map(len, tables.values()))),
                                         5.5 * len(tables)))
    for (title, rows), ax in zip(tables.items(), axes[:, 0]):
        draw(ax, title, rows)
    figure.tight_layout()
    # Written under a temporary name first, so a failed run leaves no half-written picture.
    part = sys.argv[2] + ".part.png"
    figure.savefig(part, dpi=110)
    os.replace(part, sys.argv[2])


if __name__ == "__main__":
    main()
