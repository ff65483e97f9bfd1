#!/usr/bin/env python3
"""Soak run of the viewer on the headless host.

Makes a folder of mixed pictures (good ones of every kind, truncated, damaged
and broken ones), then runs qel over it again and again, each run a script of
slide-show steps on the virtual clock with random commands in between: Page
Up/Down, scale, fit, full screen, the settings dialog with OK or Cancel, drops
of folders, files and a text file, colour drops. After every run it checks:
the exit status is 0 and nothing was reported on standard error by a
sanitizer (build qel with address sanitizer and LeakSanitizer finds leaks at
exit); the configuration file is well-formed and holds the frame's last
geometry and the last dropped colour; the next run starts where the last one
ended; and at the end of the run the title names the element of the list it
counts and the pane shows that picture (every good picture has a block of a
colour of its own in its middle).

    soak.py --qel BUILD/app/qel --work DIR [--pictures 300] [--steps 10000]
            [--runs 20] [--seed 1]

Prints one line per run and a summary; exit status 1 at the first failure,
with what was expected, the script and qel's output kept in DIR. The defaults
are the robustness record's run; on the address-sanitizer build of ./test
(build/asan/app/qel, LeakSanitizer on) it takes about nine minutes.
"""

import argparse
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import time
import xml.dom.minidom
import zlib

# Colours of the pictures' middle blocks: a grid far from 0 and 255, so that
# neither the pane's white, the red of its messages, their blend with a
# dropped colour (all of 0 or 255 in each channel) nor each other come near.
LEVELS = [40 + 28 * i for i in range(8)]
TOLERANCE = 8  # JPEG may move a flat block's colour by a few steps
DROP_COLOURS = [(r, g, b) for r in (0, 255) for g in (0, 255) for b in (0, 255)]
# The gradients around the blocks keep their blue halfway between two levels.
BODY_BLUE = 138
CYCLES = [1000, 2000, 5000, 10000]

# Ids of the toolbar buttons (their commands), the windows and the settings dialog's controls.
SCALE_UP, SCALE_DOWN, FIT, EXIT, SLOWER, FASTER, SETTINGS = (
    12003, 12004, 12005, 12008, 12009, 12010, 12012)
MAIN_FRAME, PANE, DIALOG, RADIO0, OK, CANCEL = 11000, 11002, 13000, 13000, 1, 2


class Failure(Exception):
    pass


# ---------------------------------------------------------------- pictures

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour_type, depth, rows, palette=None, interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
    if palette:
        out += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    data = b"".join(b"\x00" + r for r in rows)
    return out + png_chunk(b"IDAT", zlib.compress(data, 6)) + png_chunk(b"IEND", b"")


def adam7(width, height, pixel_rows, bpp):
    """The rows of the seven passes, each row's pixels taken from the full rows."""
    rows = []
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            r = pixel_rows[y]
            rows.append(b"".join(r[x * bpp:x * bpp + bpp] for x in range(x0, width, dx)))
    return rows


def rgb_rows(width, height, block, bottom_up=False):
    """A gradient with the block colour over the middle 60 % each way."""
    x0, x1, y0, y1 = width // 5, width - width // 5, height // 5, height - height // 5
    base = bytearray(width * 3)
    base[0::3] = bytes(x * 255 // max(1, width - 1) for x in range(width))
    base[2::3] = bytes([BODY_BLUE]) * width
    fill = bytes(block) * (x1 - x0)
    rows = []
    for y in range(height):
        r = bytearray(base)
        r[1::3] = bytes([y * 255 // max(1, height - 1)]) * width
        if y0 <= y < y1:
            r[x0 * 3:x1 * 3] = fill
        rows.append(bytes(r))
    return rows[::-1] if bottom_up else rows


def grey_rows(width, height, level):
    x0, x1, y0, y1 = width // 5, width - width // 5, height // 5, height - height // 5
    rows = []
    for y in range(height):
        r = bytearray((x + y) * 255 // max(1, width + height - 2) for x in range(width))
        if y0 <= y < y1:
            r[x0:x1] = bytes([level]) * (x1 - x0)
        rows.append(bytes(r))
    return rows


def bmp(width, height, bits, rows, palette=None, top_down=False):
    stride = (width * bits // 8 + 3) & ~3
    pad = b"\x00" * (stride - width * bits // 8)
    body = b"".join(r + pad for r in rows)
    table = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette) if palette else b""
    offset = 14 + 40 + len(table)
    head = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                       len(body), 2835, 2835, len(palette) if palette else 0, 0)
    return head + info + table + body


def bgr(rows):
    out = []
    for r in rows:
        b = bytearray(r)
        b[0::3], b[2::3] = r[2::3], r[0::3]
        out.append(bytes(b))
    return out


def jpeg(width, height, rows, grey, progressive, scratch):
    src = os.path.join(scratch, "src.pnm")
    with open(src, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (b"P5" if grey else b"P6", width, height))
        f.write(b"".join(rows))
    args = ["cjpeg", "-quality", "92"] + (["-progressive"] if progressive else [])
    return subprocess.run(args + [src], check=True, stdout=subprocess.PIPE).stdout


def good_picture(rng, kind, width, height, colour, scratch):
    """The bytes of a picture whose middle block shows `colour`."""
    grey = colour[0] == colour[1] == colour[2]
    if kind == "png-rgb":
        return png(width, height, 2, 8, rgb_rows(width, height, colour))
    if kind == "png-rgba":
        rows = [bytes(b for i in range(0, len(r), 3) for b in (r[i], r[i + 1], r[i + 2], 255))
                for r in rgb_rows(width, height, colour)]
        return png(width, height, 6, 8, rows)
    if kind == "png-rgb16":
        return png(width, height, 2, 16, [bytes(b for v in r for b in (v, v))
                                          for r in rgb_rows(width, height, colour)])
    if kind == "png-adam7":
        return png(width, height, 2, 8, adam7(width, height, rgb_rows(width, height, colour), 3),
                   interlace=1)
    if kind == "png-palette":
        palette = [(16 * (i // 16), 16 * (i % 16), BODY_BLUE) for i in range(255)] + [colour]
        x0, x1, y0, y1 = width // 5, width - width // 5, height // 5, height - height // 5
        rows = []
        for y in range(height):
            r = bytearray((x * 14 // max(1, width - 1)) * 16 + y * 15 // max(1, height - 1)
                          for x in range(width))
            if y0 <= y < y1:
                r[x0:x1] = b"\xff" * (x1 - x0)
            rows.append(bytes(r))
        return png(width, height, 3, 8, rows, palette)
    if kind == "png-grey":
        return png(width, height, 0, 8, grey_rows(width, height, colour[0]))
    if kind == "bmp-24":
        return bmp(width, height, 24, bgr(rgb_rows(width, height, colour, bottom_up=True)))
    if kind == "bmp-24-topdown":
        return bmp(width, height, 24, bgr(rgb_rows(width, height, colour)), top_down=True)
    if kind == "bmp-8":
        palette = [(i, 255 - i, BODY_BLUE) for i in range(255)] + [colour]
        x0, x1, y0, y1 = width // 5, width - width // 5, height // 5, height - height // 5
        rows = []
        for y in range(height):
            r = bytearray((x * 254 // max(1, width - 1)) for x in range(width))
            if y0 <= y < y1:
                r[x0:x1] = b"\xff" * (x1 - x0)
            rows.append(bytes(r))
        return bmp(width, height, 8, rows[::-1], palette)
    if kind in ("jpeg", "jpeg-progressive"):
        return jpeg(width, height, rgb_rows(width, height, colour), False,
                    kind == "jpeg-progressive", scratch)
    if kind == "jpeg-grey":
        return jpeg(width, height, grey_rows(width, height, colour[0]), True, False, scratch)
    raise ValueError(kind)


GOOD_KINDS = ["png-rgb", "png-rgba", "png-rgb16", "png-adam7", "png-palette", "png-grey",
              "bmp-24", "bmp-24-topdown", "bmp-8", "jpeg", "jpeg-progressive", "jpeg-grey"]
GREY_KINDS = {"png-grey", "jpeg-grey"}
EXTENSION = {"png": ".png", "bmp": ".bmp", "jpeg": ".jpg"}


def broken_picture(rng, variant, ext):
    magic = {".png": b"\x89PNG\r\n\x1a\n", ".bmp": b"BM", ".jpg": b"\xff\xd8\xff\xe0"}[ext]
    if variant == "empty":
        return b""
    if variant == "text":
        return b"this is no picture at all\n"
    if variant == "noise":
        return rng.randbytes(rng.randrange(1, 5000))
    if variant == "magic-noise":
        return magic + rng.randbytes(rng.randrange(1, 5000))
    if variant == "huge":  # a header that claims far more pixels than may be decoded
        if ext == ".png":
            return png(60000, 60000, 2, 8, [b"\x00\x00\x00"])
        if ext == ".bmp":
            small = bmp(1, 1, 24, [b"\x00\x00\x00"])
            return small[:18] + struct.pack("<ii", 100000, 100000) + small[26:]
        return (b"\xff\xd8\xff\xc0\x00\x11\x08\xff\xf0\xff\xf0\x03\x01\x22\x00\x02\x11\x01"
                b"\x03\x11\x01\xff\xd9")
    raise ValueError(variant)


def make_pictures(folder, count, rng):
    """Writes the pictures; returns {name: colour or None} for every listed file."""
    scratch = os.path.join(folder, ".scratch")
    os.makedirs(scratch)
    manifest = {}
    colours = [(r, g, b) for r in LEVELS for g in LEVELS for b in LEVELS]
    rng.shuffle(colours)
    greys = [(v, v, v) for v in LEVELS]
    for i in range(count):
        roll = rng.random()
        kind = rng.choice(GOOD_KINDS)
        ext = EXTENSION[kind.split("-")[0]]
        colour = rng.choice(greys) if kind in GREY_KINDS else colours[i % len(colours)]
        size = rng.random()
        if size < 0.05 and not kind.startswith("bmp") and kind != "png-adam7":
            width, height = rng.randrange(1600, 3200), rng.randrange(1200, 2400)
        elif size < 0.3:
            width, height = rng.randrange(320, 1200), rng.randrange(240, 900)
        else:
            width, height = rng.randrange(48, 320), rng.randrange(48, 320)
        if kind == "png-adam7" or kind.endswith("rgba") or kind.endswith("16"):
            width, height = min(width, 400), min(height, 400)  # made pixel by pixel here
        if roll < 0.12:  # broken
            variant = rng.choice(["empty", "text", "noise", "magic-noise", "huge"])
            name, data, colour = "%04d-broken-%s%s" % (i, variant, ext), \
                broken_picture(rng, variant, ext), None
        else:
            data = good_picture(rng, kind, width, height, colour, scratch)
            name = "%04d-%s-%dx%d%s" % (i, kind, width, height, ext)
            if roll < 0.27:  # cut short
                data = data[:max(40, int(len(data) * rng.uniform(0.2, 0.9)))]
                name = name.replace(ext, "-cut" + ext)
            elif roll < 0.35:  # damaged past the header
                data = bytearray(data)
                for _ in range(rng.randrange(1, 20)):
                    data[rng.randrange(min(len(data) - 1, 60), len(data))] = rng.randrange(256)
                data = bytes(data)
                name = name.replace(ext, "-damaged" + ext)
        manifest[name] = {"colour": colour, "good": "-cut" not in name and "-damaged" not in name
                          and colour is not None, "damaged": "-damaged" in name}
        sub = "sub" if i % 10 == 0 else ""
        with open(os.path.join(folder, sub, name) if sub else os.path.join(folder, name),
                  "wb") as f:
            f.write(data)
        manifest[name]["folder"] = sub
    shutil.rmtree(scratch)
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a picture: a drop of this file empties the list\n")
    return manifest


# ------------------------------------------------------- reading qel's output

TREE = re.compile(r'^tree: ( *)(\S+) (\d+) "(.*)" (-?\d+),(-?\d+),(\d+),(\d+) (visible|hidden)')
TITLE = re.compile(r"^QEL:(.*)   (\d+)/(\d+) scale\((\d+)%\) Timer:(\d+)sec$")


def parse_trees(lines):
    """Every "print tree" as a list of windows; a line of another kind ends a tree."""
    trees, current = [], None
    for line in lines:
        m = TREE.match(line)
        if not m:
            current = None
            continue
        if current is None:
            current = []
            trees.append(current)
        current.append({"depth": len(m.group(1)) // 2, "cls": m.group(2), "id": int(m.group(3)),
                        "text": m.group(4), "rect": tuple(int(m.group(i)) for i in range(5, 9)),
                        "visible": m.group(9) == "visible"})
    return trees


def find(tree, wid, depth=None):
    for w in tree:
        if w["id"] == wid and (depth is None or w["depth"] == depth) and w["visible"]:
            return w
    return None


def centre(w):
    x, y, cx, cy = w["rect"]
    return x + cx // 2, y + cy // 2


def read_screenshot(path):
    """The screenshot's pixels as (width, height, raw RGB bytes, top row first)."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          stdout=subprocess.PIPE).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return int(size[0]), int(size[1]), raw


def pixel(shot, x, y):
    """The screenshot's colour at desktop point (x, y), origin bottom-left."""
    width, height, raw = shot
    at = ((height - 1 - y) * width + x) * 3
    return tuple(raw[at:at + 3])


def near(a, b):
    return all(abs(p - q) <= TOLERANCE for p, q in zip(a, b))


def read_config(path):
    with open(path, "rb") as f:
        raw = f.read()
    if not raw.endswith(b"\r\n") or raw.replace(b"\r\n", b"").count(b"\n") or b"\r" in raw.replace(
            b"\r\n", b""):
        raise Failure("%s: a line does not end in CR LF" % path)
    try:
        doc = xml.dom.minidom.parseString(raw)
    except Exception as e:
        raise Failure("%s is not well-formed: %s" % (path, e))
    root = doc.documentElement
    if root.tagName != "CONFIG":
        raise Failure("%s: the document element is %s" % (path, root.tagName))
    values = {}
    for qel in root.getElementsByTagName("qel"):
        for element in qel.childNodes:
            if element.nodeType == element.ELEMENT_NODE:
                for k, v in element.attributes.items():
                    values[element.tagName + "/" + k] = v
    return values


# ------------------------------------------------------------------ the runs

class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.work = os.path.abspath(args.work)
        self.folder = os.path.join(self.work, "pictures")
        self.config = os.path.join(self.work, "qelcfg.xml")
        self.calibrations = {}
        self.colour = None  # the last colour dropped, which every later exit saves
        self.geometry = None  # the frame's rectangle at the last exit
        self.steps = 0

    def qel(self, script_lines, name, config):
        script = os.path.join(self.work, name + ".txt")
        with open(script, "w") as f:
            f.write("\n".join(script_lines) + "\n")
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
        args = [self.args.qel, "--backend=headless", "--desktop=" + self.args.desktop,
                "--script=" + script, "--config=" + config, self.folder]
        started = time.monotonic()
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=self.args.timeout, env=env)
        out, err = done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")
        with open(os.path.join(self.work, name + ".out"), "w") as f:
            f.write(out + "\n--- standard error\n" + err)
        report = [l for l in err.splitlines() if "Sanitizer" in l or "runtime error" in l]
        if done.returncode != 0 or report:
            raise Failure("%s: qel exited with %d%s (script %s)" % (
                name, done.returncode, "; " + report[0] if report else "", script))
        return out.splitlines(), time.monotonic() - started

    def calibrate(self):
        """Where the windows are, for the frame geometry this run starts with."""
        key = self.geometry
        if key in self.calibrations:
            return self.calibrations[key]
        cfg = self.config + ".calibrate"
        if os.path.exists(cfg):
            os.remove(cfg)
        if os.path.exists(self.config):
            shutil.copy(self.config, cfg)
        lines, _ = self.qel(["idle", "print tree", "print title", "key Ctrl+f", "idle",
                             "print tree", "print title", "key Ctrl+f", "idle", "print tree"],
                            "calibrate", cfg)
        docked, full, floating = parse_trees(lines)
        # The dialog opens over the main frame, so its place follows the frame's.
        script = ["idle"]
        for layout, toggle in ((docked, "key Ctrl+f"), (full, "key Ctrl+f"), (floating, None)):
            script += ["click %d %d" % centre(find(layout, SETTINGS)), "idle", "print tree",
                       "print title", "key Escape", "idle"] + ([toggle, "idle"] if toggle else [])
        lines, _ = self.qel(script, "calibrate-dialog", cfg)
        dialogs = parse_trees(lines)
        if len(dialogs) != 3 or not all(find(d, DIALOG, 0) for d in dialogs):
            raise Failure("the settings button did not open the dialog (calibrate-dialog.out)")
        self.calibrations[key] = ((docked, dialogs[0]), (full, dialogs[1]), (floating, dialogs[2]))
        return self.calibrations[key]

    def run(self, number, steps):
        docked, full, floating = self.calibrate()
        rng = self.rng
        state = {"full": False, "floating": False, "cycle": 0, "toolbar_click": False,
                 "list": self.listing(self.folder)}
        script = ["idle", "print tree", "print title"]

        def layout():
            return (full if state["full"] else floating if state["floating"] else docked)[0]

        def click(wid):
            script.append("click %d %d" % centre(find(layout(), wid)))
            state["toolbar_click"] = state["floating"]

        def key(name):
            # After clicks on two buttons of the floating toolbar with a bubble shown, keys
            # no longer reach the main frame until it is clicked: click the pane first.
            if state["toolbar_click"]:
                script.append("click %d %d" % centre(find(layout(), PANE)))
                state["toolbar_click"] = False
            script.append("key " + name)

        def dialog_click(wid):
            dialog = (full if state["full"] else floating if state["floating"] else docked)[1]
            script.append("click %d %d" % centre(find(dialog, wid)))

        def command():
            what = rng.choice(["next", "next", "previous", "previous", "scale", "scale", "fit",
                               "full", "settings", "drop", "colour", "cycle", "play", "play",
                               "play", "stop", "wait"])
            if what == "next":
                key(rng.choice(["PageDown", "Ctrl+d"]))
            elif what == "previous":
                key(rng.choice(["PageUp", "Ctrl+s"]))
            elif what == "scale":
                click(rng.choice([SCALE_UP, SCALE_DOWN]))
            elif what == "fit":
                click(FIT)
            elif what == "full":
                key("Ctrl+f")
                state["full"] = not state["full"]
                state["floating"] = True
            elif what == "settings":
                click(SETTINGS)
                script.append("idle")
                chosen = None
                if rng.random() < 0.7:
                    chosen = rng.randrange(4)
                    dialog_click(RADIO0 + 1 + chosen)
                if rng.random() < 0.5:
                    if rng.random() < 0.5:
                        dialog_click(OK)
                    else:
                        script.append("key Enter")  # the dialog has the focus
                    if chosen is not None:
                        state["cycle"] = chosen
                elif rng.random() < 0.5:
                    dialog_click(CANCEL)
                else:
                    script.append("key Escape")
            elif what == "drop":
                script.append("move %d %d" % centre(find(layout(), PANE)))
                target = rng.choice(["folder", "folder", "folder", "sub", "file", "text"])
                if target == "folder":
                    path = self.folder
                elif target == "sub":
                    path = os.path.join(self.folder, "sub")
                elif target == "file":
                    name = rng.choice(sorted(self.manifest))
                    path = os.path.join(self.folder, self.manifest[name]["folder"], name)
                else:
                    path = os.path.join(self.folder, "notes.txt")
                script.append('drop "%s"' % path)
                state["list"] = self.listing(path)
                if rng.random() < 0.9:
                    key("Ctrl+r")
            elif what == "colour":
                script.append("move %d %d" % centre(find(layout(), PANE)))
                self.colour = rng.choice(DROP_COLOURS)
                script.append("dropcolor #%02X%02X%02X" % self.colour)
            elif what == "cycle":
                if rng.random() < 0.5:
                    click(SLOWER)
                    state["cycle"] = min(3, state["cycle"] + 1)
                else:
                    click(FASTER)
                    state["cycle"] = max(0, state["cycle"] - 1)
            elif what == "play":
                key("Ctrl+r")
            elif what == "stop":
                key("Space")
            elif what == "wait":
                script.append("wait %d" % rng.randrange(1, 3000))

        key("Ctrl+r")
        for _ in range(steps):
            for _ in range(rng.choice([0, 0, 0, 1, 1, 2, 3])):
                command()
            script.append("wait %d" % CYCLES[state["cycle"]])
            # Mostly let the background load finish; sometimes go on while it runs.
            if rng.random() < 0.8:
                script.append("idle")
        # The end: the show stopped, the pointer off every window, then look.
        key("Space")
        script.append("idle")
        if state["full"] and rng.random() < 0.5:
            key("Ctrl+f")
            state["full"] = False
        shot = os.path.join(self.work, "run-%03d.png" % number)
        script += ["move 0 0", "wait 1000", "idle", "print title", "print tree",
                   "screenshot " + shot]
        if rng.random() < 0.7:
            key("Ctrl+w")
        else:
            click(EXIT)
        lines, seconds = self.qel(script, "run-%03d" % number, self.config)
        self.steps += steps
        self.check(number, lines, shot, state)
        return seconds

    def listing(self, path):
        """The list a folder, file or text file argument makes, in directory order."""
        if os.path.isdir(path):
            names = sorted(n for n in os.listdir(path)
                           if os.path.isfile(os.path.join(path, n)) and n in self.manifest)
            return [os.path.join(path, n) for n in names]
        return [path] if os.path.basename(path) in self.manifest else []

    def check(self, number, lines, shot, state):
        where = "run %d" % number
        titles = [l[len("title: "):] for l in lines if l.startswith("title: ")]
        trees = parse_trees(lines)
        if len(titles) != 2 or len(trees) != 2:
            raise Failure("%s: expected a title and a tree at the start and at the end" % where)
        start = find(trees[0], MAIN_FRAME, 0)["rect"]
        if self.geometry and start != self.geometry:
            raise Failure("%s starts at %s, the last run ended at %s" % (where, start,
                                                                           self.geometry))
        tree = trees[1]
        frame = find(tree, MAIN_FRAME, 0)
        pane = find(tree, PANE)
        picture = read_screenshot(shot)
        names = state["list"]
        m = TITLE.match(titles[1])
        if names:
            if not m:
                raise Failure("%s: the title %r is not QEL:NAME   I/N scale(S%%) Timer:Tsec" % (
                    where, titles[1]))
            name, index, count = m.group(1), int(m.group(2)), int(m.group(3))
            if count != len(names) or not 1 <= index <= count or names[index - 1] != name:
                raise Failure("%s: the title %r does not match element %d of the %d listed" % (
                    where, titles[1], index, len(names)))
            if int(m.group(5)) * 1000 != CYCLES[state["cycle"]]:
                raise Failure("%s: the title shows Timer:%ssec, the commands chose %d ms" % (
                    where, m.group(5), CYCLES[state["cycle"]]))
            entry = self.manifest[os.path.basename(name)]
        else:
            entry = {"good": False, "colour": None, "damaged": False}
        covered = [w["rect"] for w in tree
                   if w["depth"] == 0 and w["id"] != MAIN_FRAME and w["visible"]]

        def free(x, y):
            return not any(rx <= x < rx + cx and ry <= y < ry + cy for rx, ry, cx, cy in covered)

        px, py, pcx, pcy = pane["rect"]
        # Grey blocks are not told apart from grey bodies and the grey of missing rows.
        others = [e["colour"] for e in self.manifest.values() if e["colour"] and
                  e["colour"] != entry["colour"] and len(set(e["colour"])) > 1]
        if entry["good"]:
            at = (px + pcx // 2, py + pcy // 2)
            seen = pixel(picture, *at) if free(*at) else None
            if seen is not None and not near(seen, entry["colour"]):
                raise Failure("%s: the pane shows %s at %s, %s has %s in its middle (%s)" % (
                    where, seen, at, titles[1], entry["colour"], shot))
        elif not entry.get("damaged"):
            # A failed, cut or empty pane shows no other picture's colour (no stale picture);
            # a damaged picture may show any colour.
            for at in ((px + pcx // 8, py + pcy // 2), (px + pcx * 7 // 8, py + pcy // 2),
                       (px + pcx // 2, py + pcy // 8), (px + pcx // 2, py + pcy * 7 // 8)):
                if free(*at):
                    seen = pixel(picture, *at)
                    if any(near(seen, c) for c in others):
                        raise Failure("%s: the pane shows %s at %s, another picture's colour (%s)"
                                      % (where, seen, at, shot))
        values = read_config(self.config)
        x, y, cx, cy = frame["rect"]
        want = {"window/x": str(x), "window/y": str(y), "window/width": str(cx),
                "window/height": str(cy),
                "BkColor/isDefine": "True" if self.colour else "False",
                "BkColor/Value": "$00%02X%02X%02X" % self.colour if self.colour else "$FFFFFFFE"}
        for k, v in want.items():
            if values.get(k) != v:
                raise Failure("%s: the configuration file has %s=%r, expected %r" % (
                    where, k, values.get(k), v))
        self.geometry = frame["rect"]

    def main(self):
        if os.path.exists(self.work):
            shutil.rmtree(self.work)
        os.makedirs(os.path.join(self.folder, "sub"))
        started = time.monotonic()
        self.manifest = make_pictures(self.folder, self.args.pictures, self.rng)
        good = sum(1 for e in self.manifest.values() if e["good"])
        print("soak: %d pictures (%d good, %d cut, damaged or broken) in %.1f s" % (
            len(self.manifest), good, len(self.manifest) - good, time.monotonic() - started))
        per_run = [self.args.steps // self.args.runs + (1 if i < self.args.steps % self.args.runs
                                                          else 0) for i in range(self.args.runs)]
        total = 0.0
        for number, steps in enumerate(per_run, 1):
            seconds = self.run(number, steps)
            total += seconds
            print("soak: run %d: %d steps in %.1f s, configuration and end state checked" % (
                number, steps, seconds), flush=True)
        print("soak: %d steps in %d runs, %.0f s; no failure" % (self.steps, len(per_run), total))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--qel", required=True)
    p.add_argument("--work", required=True, help="scratch folder (emptied first)")
    p.add_argument("--pictures", type=int, default=300)
    p.add_argument("--steps", type=int, default=10000)
    p.add_argument("--runs", type=int, default=20)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--desktop", default="1024x768")
    p.add_argument("--timeout", type=int, default=1800, help="seconds for one run of qel")
    args = p.parse_args()
    try:
        Soak(args).main()
    except (Failure, subprocess.TimeoutExpired) as e:
        print("soak: FAILED: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
