#!/usr/bin/env python3
"""Whether words on a screenshot of the desktop window carry the spell checker's marker.

WebKit draws a misspelling's marker as red dots on and just under the word's bottom edge. For
each word the page placed (its box in page pixels), the strip along that edge is searched for
red pixels, and the word's own box for dark ones: a word with no ink there was looked for in the
wrong place, which fails rather than passing as "not marked".

Usage: spelling_marks.py <screenshot> <boxes.json> <window-geometry> <label> word=marked|clean...
  boxes.json: {"innerHeight": n, "boxes": {word: {left, top, right, bottom}}} from the page
  window-geometry: the output of `xwininfo` for the window (the page fills its bottom part,
  under the menu bar)
Prints what it saw per word; exits non-zero naming every word that is not as expected."""
import json
import re
import subprocess
import sys

shot, boxes_file, geometry, label = sys.argv[1:5]
wanted = [arg.split("=", 1) for arg in sys.argv[5:]]
page = json.load(open(boxes_file, encoding="utf-8"))


def field(name):
    return int(re.search(name + r":\s+(-?\d+)", geometry).group(1))


x0 = field("Absolute upper-left X")
y0 = field("Absolute upper-left Y") + field("Height") - page["innerHeight"]


def pixels(left, top, right, bottom):
    left, top, right, bottom = (int(round(v)) for v in (left, top, right, bottom))
    ppm = subprocess.run(
        ["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
         "+repage", "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # P6 header: magic, size, maximum, then the bytes.
    data = ppm.split(b"\n", 3)[3]
    return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]


problems = []
for word, expect in wanted:
    box = page["boxes"][word]
    left, right = x0 + box["left"], x0 + box["right"]
    top, bottom = y0 + box["top"], y0 + box["bottom"]
    ink = sum(1 for r, g, b in pixels(left, top, right, bottom - 6) if r < 90 and g < 90 and b < 90)
    red = sum(1 for r, g, b in pixels(left, bottom - 8, right, bottom + 6)
              if r > 150 and g < 110 and b < 110)
    print("%s: %-10s ink %4d, red %3d (expected %s)" % (label, word, ink, red, expect))
    if ink < 50:
        problems.append("%s is not where the page said (%d dark pixels)" % (word, ink))
    elif expect == "marked" and red < 10:
        problems.append("%s is not marked" % word)
    elif expect == "clean" and red > 0:
        problems.append("%s is marked (%d red pixels)" % (word, red))
if problems:
    sys.exit("%s: %s" % (label, "; ".join(problems)))
