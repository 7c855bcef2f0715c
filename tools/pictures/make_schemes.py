#!/usr/bin/env python3
"""Draws the connection-scheme pictures and the two test-stand overlays.

Every picture is built from the same pieces: the instrument in the top-left
307 x 298 box (the stand overlays cover exactly that box), the object (a
transformer with its bushings, a group of single-phase transformers or the
objects of a free measurement), and the leads. The leads leave the box at the
same points in every picture, so a stand overlay painted over the box joins
them. Style and colours are those of make_pictures.py: slate outlines, light
fills; the high-voltage lead red, measuring leads blue, the screen (G) green,
earth slate.

    tools/pictures/make_schemes.py [--renderer PATH] [--only NAME,...] [--svg FOLDER]

The SVG is rendered by tools/pictures/render_svg into 8-bit palette PNGs under
resources/schemes/ (the same bytes on every run). Writes
resources/schemes/README.md with the list. --only renders the pictures whose
names contain one of the parts; --svg keeps the SVG sources for a look. The
gallery (tools/gallery) writes a contact sheet of all of them.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures as mp  # noqa: E402  (shared colours and SVG primitives)

from make_pictures import (SLATE, BLUE, GREEN, RED, GREY, WHITE, LIGHT, PALE_BLUE,  # noqa: E402
                           circle, ellipse, line, rect, text, shape, svg_doc)

ROOT = mp.ROOT
OUT = os.path.join(ROOT, "resources", "schemes")

PALE_RED = "#FFCDD2"
PALE_GREEN = "#C8E6C9"
SCREEN_GREEN = "#2E7D32"
DISPLAY = "#1B5E20"
DISPLAY_TEXT = "#69F0AE"
MUTED = "#546E7A"      # secondary caption text
TANK_FILL = "#F5F7F8"

# ------------------------------------------------------------ fixed layout
# The instrument box and where the leads leave it: the same in every picture
# and in both stand overlays.

BOX_W, BOX_H = 307, 298
SOCKET_X = 206
HV_SOCKET = (SOCKET_X, 44)
EXIT_Y = {"HV": 44, "1": 166, "2": 190, "3": 214, "G": 238}
G_STUB_X = 252
PARK_END = 326                       # free end of a lead that is not used
CHANNEL = [344, 358, 372, 386]       # vertical runs between box and object
LANES = [66, 84, 102, 120]           # horizontal runs above the object
UNDER_LANES = [380, 400, 420]        # horizontal runs below free objects

# Transformer
TY = 304                             # tank top
TANK_H = 98
TANK_TERMINAL_Y = TY + 76            # earthing bolt on the tank's left wall
PITCH = 52                           # bushing spacing in a group
GROUP_GAP = 30                       # between the sheds of two groups
BUSHING_H = {"ВН": 142, "СН": 114, "НН": 86, "НН1": 86, "НН2": 86}
BUS_RISE = 22                        # jumper above the bushing terminals

LEAD_COLOUR = {"HV": RED, "1": BLUE, "2": BLUE, "3": BLUE, "G": GREEN}
LEAD_WIDTH = {"HV": 5, "1": 4, "2": 4, "3": 4, "G": 4}
ROLE_FILL = {"hv": PALE_RED, "input": PALE_BLUE, "screen": PALE_GREEN, "earth": LIGHT, None: WHITE}

FONT_TITLE = 26
FONT_LINE = 18

# ----------------------------------------------------------------- drawing

def earth(x, y, colour=SLATE):
    """Earth symbol hanging from (x, y)."""
    return (line(f"M{x} {y} V{y + 10}", colour, 3) +
            line(f"M{x - 12} {y + 10} H{x + 12} M{x - 8} {y + 16} H{x + 8} M{x - 4} {y + 22} H{x + 4}",
                 colour, 3, "butt"))


def dot(x, y, colour):
    return circle(x, y, 5, colour, 0)


def badge(x, y, label, colour):
    """A lead's name on the lead: a filled disc with white text."""
    if label == "HV":
        bolt = mp.poly([(x + 1.5, y - 8.5), (x - 5, y + 1), (x - 0.5, y + 1), (x - 2, y + 8.5),
                        (x + 5, y - 1.5), (x + 0.5, y - 1.5), (x + 3, y - 8.5)])
        return circle(x, y, 12, colour, 2.5, WHITE) + shape(bolt, WHITE, 0)
    return circle(x, y, 12, colour, 2.5, WHITE) + text(x, y + 5.5, label, 16, WHITE)


def terminal(x, y, r=4.5):
    return circle(x, y, r, SLATE, 0)


def bushing(bx, height, tap=False):
    """A bushing standing on the tank top at x = bx; its terminal at the top."""
    top = TY - height
    out = rect(bx - 7, top + 10, 14, height - 20, WHITE, 2, 2)
    y = top + 18
    while y < TY - 14:
        out += ellipse(bx, y, 13, 3.5, WHITE, 1.8)
        y += 12
    out += rect(bx - 17, TY - 10, 34, 10, GREY, 1.5, 2)
    out += rect(bx - 4, top + 1, 8, 10, GREY, 1, 1.5)
    if tap:
        out += rect(bx + 12, TY - 23, 12, 9, GREY, 1.5, 1.5)
        out += terminal(tap_point(bx)[0], tap_point(bx)[1], 4)
    out += terminal(bx, top)
    return out


def tap_point(bx):
    return bx + 26, TY - 18


def coil(x, y, turns, colour=SLATE):
    d = f"M{x} {y}" + "".join(" a5 6 0 0 1 10 0" for _ in range(turns))
    return line(d, colour, 2.2)


def cover_mark(bx, name):
    """A terminal's name on the tank cover below its bushing."""
    return text(bx, TY + 18, name, 15, SLATE)


def winding_block(x0, x1, label, role):
    """A winding inside the tank, tinted by what it is connected to."""
    y0, y1 = TY + 24, TY + 68
    out = rect(x0, y0, x1 - x0, y1 - y0, ROLE_FILL[role], 6, 2)
    cx = (x0 + x1) / 2
    out += text(cx, y0 + 20, label, 18, SLATE)
    turns = 5
    out += coil(cx - turns * 5, y0 + 35, turns)
    return out


def tank(x0, x1, radiators=True, label="Бак", label_size=16):
    out = ""
    if radiators:
        out += rect(x1, TY + 16, 20, 64, GREY, 2, 2)
        out += line(f"M{x1 + 7} {TY + 22} V{TY + 74} M{x1 + 13} {TY + 22} V{TY + 74}", SLATE, 1.5)
    out += rect(x0, TY, x1 - x0, TANK_H, TANK_FILL, 4, 3)
    out += text(x0 + 10, TY + TANK_H - 9, label, label_size, MUTED, "normal", "start")
    out += earth(x1 - 28, TY + TANK_H)
    return out


def tank_bolt(x0):
    """The earthing bolt on the tank's left wall, where leads to the tank go."""
    return rect(x0 - 7, TANK_TERMINAL_Y - 6, 9, 12, GREY, 1.5, 1.5) + terminal(x0 - 7, TANK_TERMINAL_Y, 4)


# ------------------------------------------------------------------- wires

class Wires:
    """The leads of one picture: polylines by net, drawn with hops where a
    vertical run crosses another net's horizontal run."""

    def __init__(self):
        self.runs = []     # (net, colour, width, [(x, y), ...], cap)
        self.dots = []
        self.badges = []
        self.ends = []     # open ends of unused leads
        self.keepout = []  # (x0, y0, x1, y1) that badges stay off

    def add(self, net, pts, colour=None, width=None, cap="round"):
        colour = colour or LEAD_COLOUR.get(net, SLATE)
        width = width or LEAD_WIDTH.get(net, 3)
        self.runs.append((net, colour, width, pts, cap))

    def dot(self, net, x, y):
        self.dots.append((x, y, LEAD_COLOUR.get(net, SLATE)))

    def badge(self, net, x, y, y_far=None):
        """A badge at (x, y), or on the vertical run from y_far to y: as near
        to y as keeps it clear of crossing runs and other badges."""
        self.badges.append((x, y, net, y_far))

    def park(self, net):
        y = EXIT_Y[net]
        self.add(net, [(SOCKET_X, y), (PARK_END, y)])
        self.ends.append((PARK_END + 5, y, LEAD_COLOUR[net]))

    def _horizontals(self, net):
        for other, _c, _w, pts, _cap in self.runs:
            if other == net:
                continue
            for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
                if y1 == y2 and x1 != x2:
                    yield min(x1, x2), max(x1, x2), y1

    def _path(self, net, pts):
        r = 6
        d = f"M{pts[0][0]} {pts[0][1]}"
        for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
            if x1 == x2 and y1 != y2:
                down = y2 > y1
                cross = sorted({hy for lx, rx, hy in self._horizontals(net)
                                if lx + 1 < x1 < rx - 1 and min(y1, y2) + r < hy < max(y1, y2) - r},
                               reverse=not down)
                for hy in cross:
                    a, b = (hy - r, hy + r) if down else (hy + r, hy - r)
                    d += f" V{a} A{r} {r} 0 0 {1 if down else 0} {x1} {b}"
                d += f" V{y2}"
            else:
                d += f" L{x2} {y2}"
        return d

    def svg(self):
        out = ""
        for net, colour, width, pts, cap in self.runs:
            out += (f'<path d="{self._path(net, pts)}" fill="none" stroke="{colour}" '
                    f'stroke-width="{width}" stroke-linejoin="round" stroke-linecap="{cap}"/>')
        for x, y, colour in self.ends:
            out += circle(x, y, 5, WHITE, 2.5, colour)
        for x, y, colour in self.dots:
            out += dot(x, y, colour)
        return out

    def _place(self, x, near, far, net, placed):
        step = -2 if far < near else 2
        blocked = [hy for lx, rx, hy in self._horizontals(net) if lx - 14 < x < rx + 14]
        best, best_gap = None, -1
        y = near + (-30 if step < 0 else 30)
        def covered(y):
            return any(x0 - 13 < x < x1 + 13 and y0 - 13 < y < y1 + 13 for x0, y0, x1, y1 in self.keepout)

        while (y >= far + 14) if step < 0 else (y <= far - 14):
            gap = min([abs(y - hy) for hy in blocked] +
                      [abs(y - py) + abs(x - px) - 24 for px, py in placed] + [99])
            if covered(y):
                gap = min(gap, 0)
            if gap >= 17:
                return y
            if gap > best_gap:
                best, best_gap = y, gap
            y += step
        return best if best is not None else (near + far) / 2

    def badges_svg(self):
        placed = []
        out = ""
        for x, y, net, far in self.badges:
            if far is not None:
                y = self._place(x, y, far, net, placed)
            placed.append((x, y))
            out += badge(x, y, net, LEAD_COLOUR[net])
        return out


class Router:
    """Gives the leads of one picture their runs: channels between the box
    and the object and lanes above it, in an order that keeps crossings few."""

    def __init__(self, wires):
        self.w = wires
        self.channel = list(CHANNEL)
        self.lanes = list(LANES)

    def hv(self, targets):
        """The high-voltage lead along the top to (x, y) targets, left to right."""
        targets = sorted(targets)
        far = targets[-1]
        self.w.add("HV", [HV_SOCKET, (far[0], EXIT_Y["HV"]), far])
        for x, y in targets[:-1]:
            self.w.add("HV", [(x, EXIT_Y["HV"]), (x, y)])
            self.w.dot("HV", x, EXIT_Y["HV"])
        for x, y in targets:
            self.badge_on_drop("HV", x, EXIT_Y["HV"], y)

    def over(self, net, targets, lane=None, channel=None):
        """A lead up the channel, along a lane above the object, down to targets."""
        e = EXIT_Y[net]
        c = channel if channel is not None else self.channel.pop(0)
        lane = lane if lane is not None else self.lanes.pop(0)
        targets = sorted(targets)
        far = targets[-1]
        self.w.add(net, [(SOCKET_X, e), (c, e), (c, lane), (far[0], lane), far])
        for x, y in targets[:-1]:
            self.w.add(net, [(x, lane), (x, y)])
            self.w.dot(net, x, lane)
        for x, y in targets:
            self.badge_on_drop(net, x, lane, y)
        return c

    def to_tank(self, net, tank_x, channel=None, joined=False):
        """A lead down the channel to the earthing bolt on the tank's left wall."""
        e = EXIT_Y[net]
        c = channel if channel is not None else self.channel.pop(0)
        tank_x -= 7
        if joined:
            self.w.add(net, [(c, e), (c, TANK_TERMINAL_Y), (tank_x, TANK_TERMINAL_Y)])
            self.w.dot(net, c, e)
        else:
            self.w.add(net, [(SOCKET_X, e), (c, e), (c, TANK_TERMINAL_Y), (tank_x, TANK_TERMINAL_Y)])
        self.w.badge(net, (c + tank_x) / 2, TANK_TERMINAL_Y)
        return c

    def badge_on_drop(self, net, x, lane, y):
        self.w.badge(net, x, y, lane)


# -------------------------------------------------------------- instrument

def instrument():
    """The instrument: case, display, lamps, Start button, the high-voltage
    output and the input strip 1, 2, 3, G."""
    out = rect(14, 16, 214, 248, LIGHT, 10, 3)
    out += rect(28, 62, 148, 74, DISPLAY, 5, 2.5)
    out += text(102, 94, "tg δ", 24, DISPLAY_TEXT)
    out += text(102, 122, "0,35 %", 19, DISPLAY_TEXT, "normal")
    out += text(28, 46, "Kalvar", 22, SLATE, anchor="start")
    for i, colour in enumerate((RED, GREEN, BLUE)):
        out += circle(44 + i * 26, 160, 7, colour, 2)
    out += circle(68, 214, 24, GREY, 3) + circle(68, 214, 15, RED, 2.5)
    out += text(68, 252, "Старт", 13, SLATE, "normal")
    out += sockets()
    return out


def sockets():
    """The output and input sockets with their names; the same on the stand."""
    out = circle(HV_SOCKET[0], HV_SOCKET[1], 12, WHITE, 3, RED) + circle(*HV_SOCKET, 5, RED, 0)
    out += text(HV_SOCKET[0] - 20, HV_SOCKET[1] + 6, "ВН", 15, RED, anchor="end")
    for name in ("1", "2", "3", "G"):
        y = EXIT_Y[name]
        colour = LEAD_COLOUR[name]
        out += circle(SOCKET_X, y, 8, WHITE, 2.5, colour) + circle(SOCKET_X, y, 3, colour, 0)
        out += text(SOCKET_X - 16, y + 6, name, 17, SLATE, anchor="end")
    return out


def g_stub(wires):
    """G earthed at the instrument (one-input schemes)."""
    y = EXIT_Y["G"]
    wires.add("G", [(SOCKET_X, y), (G_STUB_X, y), (G_STUB_X, y + 14)], SLATE, 3)
    return earth(G_STUB_X, y + 14)


def stand(kind):
    """Overlay of the test stand: white over the whole box, the stand's
    high-voltage unit and its strip, the leads out to the box edge."""
    body = rect(0, 0, BOX_W, BOX_H, WHITE, 0, 0)
    body += rect(14, 16, 214, 248, LIGHT, 6, 3)
    body += shape("M14 32 V22 A6 6 0 0 1 20 16 H222 A6 6 0 0 1 228 22 V32 Z", GREY, 3)
    body += text(121, 29, "Стенд", 13, WHITE)
    # High-voltage unit
    body += rect(30, 60, 118, 84, BLUE, 6, 2.5)
    body += mp.group(mp.bolt(0.8, 0, 0, mp.AMBER, 2.5), "translate(70 62)")
    body += text(89, 134, "Блок ВН", 14, WHITE)
    body += line(f"M148 {HV_SOCKET[1] + 30} H{HV_SOCKET[0]} V{HV_SOCKET[1]}", SLATE, 3)
    # Terminal strip
    body += rect(150, 148, 70, 106, WHITE, 4, 2)
    w = Wires()
    w.add("HV", [HV_SOCKET, (BOX_W, EXIT_Y["HV"])], cap="butt")
    if kind == 1:
        w.add("1", [(SOCKET_X, EXIT_Y["1"]), (BOX_W, EXIT_Y["1"])], cap="butt")
        body_g = g_stub(w)
    else:
        for name in ("1", "2", "3", "G"):
            w.add(name, [(SOCKET_X, EXIT_Y[name]), (BOX_W, EXIT_Y[name])], cap="butt")
        body_g = ""
    return body + w.svg() + body_g + sockets()


# -------------------------------------------------------------- caption

def text_fits(s, size, width=296):
    """Rough check that a caption line stays left of the leads' channel."""
    return len(s) * size * 0.58 <= width


def caption(title, lines):
    for s, size in [(title, FONT_TITLE)] + [(s, FONT_LINE) for s in lines]:
        if not text_fits(s, size):
            sys.exit(f"caption too long: {s}")
    out = text(16, 346, title, FONT_TITLE, SLATE, anchor="start")
    y = 376
    for s in lines:
        out += text(16, y, s, FONT_LINE, MUTED, "normal", "start")
        y += 24
    return out


# ------------------------------------------------------------ transformer

class Group:
    def __init__(self, key, label, terminals, xs, tap):
        self.key, self.label, self.terminals, self.xs, self.tap = key, label, terminals, xs, tap
        self.top = TY - BUSHING_H[key]
        self.bus_y = self.top - BUS_RISE

    @property
    def mid(self):
        return self.xs[len(self.xs) // 2]


TERMINALS = {
    "ВН": ["A", "B", "C"], "СН": ["Am", "Bm", "Cm"], "НН": ["a", "b", "c"],
    "НН1": ["a1", "b1", "c1"], "НН2": ["a2", "b2", "c2"],
}


def transformer_layout(keys, taps=(), x0=414):
    """Bushing groups on one tank, the tank centred in the object area."""
    width = len(keys) * (2 * PITCH + 26) + (len(keys) - 1) * GROUP_GAP + 2 * 23 + 20
    x0 += max(0, (940 - 10 - x0 - width) // 2)
    groups = []
    x = x0 + 36
    for key in keys:
        xs = [x + i * PITCH for i in range(3)]
        groups.append(Group(key, key, TERMINALS[key], xs, key in taps))
        x = xs[-1] + 26 + GROUP_GAP
    tank_x1 = groups[-1].xs[-1] + 36
    return groups, x0, tank_x1


def draw_group(g):
    """The bushings of one winding with their terminal names."""
    out = ""
    for x, name in zip(g.xs, g.terminals):
        out += bushing(x, BUSHING_H[g.key], g.tap)
        out += cover_mark(x, name)
    return out


def jumper(wires, g, net, colour=None, width=None, to_tank=False):
    """Short-circuits the terminals of a winding; to_tank also joins it to the tank."""
    x_end = g.xs[-1] + 28 if to_tank else g.xs[-1]
    wires.add(net, [(g.xs[0], g.bus_y), (x_end, g.bus_y)] + ([(x_end, TY)] if to_tank else []),
              colour, width)
    for x in g.xs:
        wires.add(net, [(x, g.bus_y), (x, g.top)], colour, width)
    # Risers join the bus in a T, except at a corner of its ends.
    for x in g.xs[1:] if to_tank else g.xs[1:-1]:
        wires.dot(net, x, g.bus_y)
    if to_tank:
        wires.dot(net, x_end, TY)


def earthed_jumper(wires, g, key):
    jumper(wires, g, "E:" + key, SLATE, 3, to_tank=True)


ROLE_TEXT = [("hv", "под напряжением"), ("input", "на входе"), ("screen", "экран (G)"),
             ("earth", "заземлена")]


def legend(x, y, roles):
    """What the tints of the windings mean, for the tints in the picture."""
    out = ""
    for role, words in ROLE_TEXT:
        if role not in roles:
            continue
        out += rect(x, y - 11, 22, 14, ROLE_FILL[role], 3, 1.5)
        out += text(x + 28, y + 1, words, 14, MUTED, "normal", "start")
        x += 28 + len(words) * 8 + 26
    return out


class TransformerPicture:
    """One transformer picture: groups, roles and the leads."""

    def __init__(self, keys, taps=(), blocks=None):
        self.groups, self.tx0, self.tx1 = transformer_layout(keys, taps)
        self.by_key = {g.key: g for g in self.groups}
        self.blocks = blocks or [(k, [k]) for k in keys]
        self.wires = Wires()
        self.router = Router(self.wires)
        self.roles = {}
        for g in self.groups:
            self.wires.keepout += [(x - 13, g.top, x + 13, TY) for x in g.xs]

    def group(self, key):
        return self.by_key[key]

    def object_svg(self):
        out = tank(self.tx0, self.tx1) + tank_bolt(self.tx0)
        for label, keys in self.blocks:
            gs = [self.by_key[k] for k in keys]
            role = self.roles.get(keys[0])
            out += winding_block(gs[0].xs[0] - 24, gs[-1].xs[-1] + 24, label, role)
        for g in self.groups:
            out += draw_group(g)
        out += legend(self.tx0, 452, set(self.roles.values()))
        return out


# --------------------------------------------------------------- pictures

PICTURES = []   # (resource, width, height, svg, meaning)

ENGLISH = {"ВН": "HV", "СН": "MV", "НН": "LV", "НН1": "LV1", "НН2": "LV2", "Бак": "tank"}


def en(names):
    """Winding names for the README's English list."""
    if isinstance(names, str):
        return "-".join(ENGLISH.get(n, n) for n in names.split("-"))
    return ", ".join(ENGLISH.get(n, n) for n in names)


def picture(resource, width, height, body, meaning):
    svg = svg_doc(width, height, rect(0, 0, width, height, WHITE, 0, 0) + body, width, height)
    PICTURES.append((resource, width, height, svg, meaning))


def compose(obj, wires, instrument_extra, cap):
    return obj + instrument() + instrument_extra + wires.svg() + sockets() + wires.badges_svg() + cap


KIND_NAME = {"2": "Двухобмоточный трансформатор", "3": "Трёхобмоточный трансформатор",
             "P": "Расщеплённая обмотка НН", "A": "Автотрансформатор"}
KIND_EN = {"2": "Two-winding transformer", "3": "Three-winding transformer",
           "P": "Transformer with split LV winding", "A": "Autotransformer"}
KIND_KEYS = {"2": ["ВН", "НН"], "3": ["ВН", "СН", "НН"], "P": ["ВН", "НН1", "НН2"],
             "A": ["ВН", "СН", "НН"]}


def winding_main(resource, kind, name, measured, earthed):
    blocks = [("ВН–СН", ["ВН", "СН"]), ("НН", ["НН"])] if kind == "A" else None
    p = TransformerPicture(KIND_KEYS[kind], blocks=blocks)
    w, r = p.wires, p.router
    for key in measured:
        p.roles[key] = "hv"
        jumper(w, p.group(key), "HV")
    for key in earthed:
        if key != "Бак":
            p.roles[key] = "earth"
            earthed_jumper(w, p.group(key), key)
    r.hv([(p.group(k).mid, p.group(k).bus_y) for k in measured])
    r.to_tank("1", p.tx0)
    extra = g_stub(w)
    earthed_text = ", ".join(earthed) if "Бак" in earthed else ", ".join(earthed + ["Бак"])
    cap = caption(name, [KIND_NAME[kind], "Измеряемая: " + " + ".join(measured),
                         "Заземлены: " + earthed_text])
    picture(resource, 940, 470, compose(p.object_svg(), w, extra, cap),
            f"{KIND_EN[kind]}: {name}, {' + '.join(en(m) for m in measured)} measured, "
            f"{en(earthed)} earthed, input 1")


def winding_additional(resource, kind, name, energized, section, net, grounded, screens):
    p = TransformerPicture(KIND_KEYS[kind])
    w, r = p.wires, p.router
    p.roles[energized] = "hv"
    jumper(w, p.group(energized), "HV")
    r.hv([(p.group(energized).mid, p.group(energized).bus_y)])
    # The measuring input and the screen, in the order their leads leave the box.
    leads = sorted([(net, [grounded]), ("G", screens)], key=lambda t: EXIT_Y[t[0]])
    for lead, keys in leads:
        role = "input" if lead != "G" else "screen"
        winding_targets = []
        for key in keys:
            if key == "Бак":
                continue
            p.roles[key] = role
            g = p.group(key)
            jumper(w, g, lead)
            winding_targets.append((g.mid, g.bus_y))
        c = None
        if winding_targets:
            c = r.over(lead, winding_targets)
        if "Бак" in keys:
            r.to_tank(lead, p.tx0, channel=c, joined=c is not None)
    for lead in ("1", "2", "3"):
        if lead != net:
            w.park(lead)
    cap = caption(name, [KIND_NAME[kind], f"Изоляция {section}, вход {net}",
                         "Экран (G): " + ", ".join(screens)])
    picture(resource, 940, 470, compose(p.object_svg(), w, "", cap),
            f"{KIND_EN[kind]}: {name}, insulation {en(section)}, {en(energized)} energised, "
            f"{en(grounded)} on input {net}, screen G on {en(screens)}")


def bushing_three_phase(resource, kind, side, phases):
    """C1 of the bushings of one side; one phase on input 1, or all three on 1, 2, 3."""
    p = TransformerPicture(KIND_KEYS[kind], taps=(side,))
    w, r = p.wires, p.router
    p.roles[side] = "hv"
    g = p.group(side)
    jumper(w, g, "HV")
    for key in KIND_KEYS[kind]:
        if key != side:
            p.roles[key] = "earth"
            earthed_jumper(w, p.group(key), key)
    r.hv([(g.mid, g.bus_y)])
    letters = "ABC"
    if len(phases) == 1:
        r.over("1", [tap_point(g.xs[letters.index(phases)])])
        extra = g_stub(w)
        name = f"Ввод {side}: фаза {phases}"
        inputs = "Измеряется C1, вход 1"
    else:
        for i, lead in enumerate(("1", "2", "3")):
            r.over(lead, [tap_point(g.xs[i])])
        r.to_tank("G", p.tx0)
        extra = ""
        name = f"Вводы {side}: A, B, C"
        inputs = "Измеряется C1, входы 1, 2, 3"
    others = [k for k in KIND_KEYS[kind] if k != side]
    cap = caption(name, [KIND_NAME[kind], inputs,
                         "Заземлены: " + ", ".join(others + ["Бак"])])
    what = "all three phases" if len(phases) > 1 else f"phase {phases}"
    picture(resource, 940, 470, compose(p.object_svg(), w, extra, cap),
            f"{KIND_EN[kind]}: C1 of the {en(side)} bushings, {what}")


def bushing_c2(resource, phase):
    p = TransformerPicture(KIND_KEYS["2"], taps=("ВН",))
    w, r = p.wires, p.router
    g = p.group("ВН")
    p.roles["ВН"] = "screen"
    p.roles["НН"] = "earth"
    earthed_jumper(w, p.group("НН"), "НН")
    tap = tap_point(g.xs["ABC".index(phase)])
    r.hv([tap])
    r.to_tank("1", p.tx0, channel=CHANNEL[1])
    jumper(w, g, "G")
    r.over("G", [(g.mid, g.bus_y)], channel=CHANNEL[2])
    for lead in ("2", "3"):
        w.park(lead)
    cap = caption(f"Ввод ВН: фаза {phase}, C2", [KIND_NAME["2"], "Измеряется C2, вход 1",
                                                 "Экран (G): ВН"])
    picture(resource, 940, 470, compose(p.object_svg(), w, "", cap),
            f"Two-winding transformer: C2 of the HV bushing of phase {phase}")


# ----------------------------------------------- group of single-phase units

UNIT_W = 160
UNIT_GAP = 22
UNIT_X0 = 410
UNIT_KEYS = [("ВН", 0), ("СН", 1), ("НН", 2)]


def unit_bushing_x(ux, i):
    return ux + 30 + i * 48


def unit_earths(w, ux, side):
    """Earths the windings of a single-phase unit that are not tested, clear
    of the tested bushing's tap."""
    top = {key: TY - BUSHING_H[key] for key, _ in UNIT_KEYS}
    hv, mv, lv = (unit_bushing_x(ux, i) for i in range(3))
    if side == "ВН":
        bus = top["СН"] - 14
        w.add("E", [(mv, top["СН"]), (mv, bus), (lv + 21, bus), (lv + 21, TY)], SLATE, 3)
        w.add("E", [(lv, top["НН"]), (lv, bus)], SLATE, 3)
        w.dot("E", lv, bus)
        w.dot("E", lv + 21, TY)
    else:
        w.add("E", [(hv, top["ВН"]), (hv, top["ВН"] - 14), (hv - 21, top["ВН"] - 14), (hv - 21, TY)],
              SLATE, 3)
        w.add("E", [(lv, top["НН"]), (lv, top["НН"] - 14), (lv + 21, top["НН"] - 14), (lv + 21, TY)],
              SLATE, 3)
        w.dot("E", hv - 21, TY)
        w.dot("E", lv + 21, TY)


def single_phase_group(resource, side, phase):
    w = Wires()
    r = Router(w)
    out = ""
    target_unit = "ABC".index(phase)
    tested_tap = None
    hv_target = None
    tank_left = None
    for u, letter in enumerate("ABC"):
        ux = UNIT_X0 + u * (UNIT_W + UNIT_GAP)
        out += tank(ux, ux + UNIT_W, radiators=False, label=f"Фаза {letter}", label_size=15)
        names = [letter, letter + "m", letter.lower()]
        for key, i in UNIT_KEYS:
            bx = unit_bushing_x(ux, i)
            h = BUSHING_H[key]
            w.keepout.append((bx - 13, TY - h, bx + 13, TY))
            out += bushing(bx, h, tap=key in ("ВН", "СН"))
            out += cover_mark(bx, names[i])
            if u != target_unit:
                continue
            if key == side:
                tested_tap = tap_point(bx)
                hv_target = (bx, TY - h)
        if u == target_unit:
            tank_left = ux
            unit_earths(w, ux, side)
    r.hv([hv_target])
    r.over("1", [tested_tap])
    # G under the tanks to the tested unit's tank.
    c = r.channel.pop(0)
    e = EXIT_Y["G"]
    bottom = TY + TANK_H
    w.add("G", [(SOCKET_X, e), (c, e), (c, bottom + 36), (tank_left + 24, bottom + 36),
                (tank_left + 24, bottom)])
    w.dot("G", tank_left + 24, bottom)
    w.badge("G", (c + tank_left + 24) / 2, bottom + 36)
    for lead in ("2", "3"):
        w.park(lead)
    side_name = {"ВН": "ВН", "СН": "СН"}[side]
    others = [k for k, _ in UNIT_KEYS if k != side]
    cap = caption(f"Ввод {side_name}: фаза {phase}",
                  ["Группа однофазных", "Измеряется C1, вход 1",
                   "Заземлены: " + ", ".join(others) + f" фазы {phase}"])
    body = out + instrument() + w.svg() + sockets() + w.badges_svg() + cap
    picture(resource, 945, 473, body,
            f"Group of single-phase transformers: C1 of the {en(side)} bushing of phase {phase}")


# ------------------------------------------------------- free measurement

FM_TOP, FM_BOTTOM = 176, 340


def fm_object(x, label):
    out = rect(x - 64, FM_TOP + 14, 128, FM_BOTTOM - FM_TOP - 28, WHITE, 8, 3)
    mid = (FM_TOP + FM_BOTTOM) / 2 - 12
    out += line(f"M{x} {FM_TOP} V{mid - 8} M{x} {mid + 8} V{FM_BOTTOM}", SLATE, 3)
    out += line(f"M{x - 30} {mid - 8} H{x + 30} M{x - 30} {mid + 8} H{x + 30}", SLATE, 7, "butt")
    out += text(x, FM_BOTTOM - 28, label, 16, SLATE, "normal")
    out += terminal(x, FM_TOP) + terminal(x, FM_BOTTOM)
    return out


def free_measurement(resource, inputs):
    w = Wires()
    xs = {1: [640], 3: [480, 650, 820]}[len(inputs)]
    out = ""
    for x, n in zip(xs, inputs):
        out += fm_object(x, f"Объект {n}" if len(inputs) > 1 else "Объект")
    Router(w).hv([(x, FM_TOP) for x in xs])
    # Inputs below the objects: the lowest lead turns first and runs lowest.
    order = sorted(zip(xs, inputs), key=lambda t: -EXIT_Y[str(t[1])])
    channel = list(CHANNEL[1:] if len(inputs) > 1 else CHANNEL)
    lanes = list(reversed(UNDER_LANES[:len(inputs)]))
    for (x, n), c, lane in zip(order, channel, lanes):
        e = EXIT_Y[str(n)]
        w.add(str(n), [(SOCKET_X, e), (c, e), (c, lane), (x, lane), (x, FM_BOTTOM)])
        w.badge(str(n), x - 44, lane)
    if len(inputs) > 1:
        w.add("G", [(SOCKET_X, EXIT_Y["G"]), (CHANNEL[0], EXIT_Y["G"]), (CHANNEL[0], 428)])
        extra = earth(CHANNEL[0], 428, GREEN)
        w.badge("G", CHANNEL[0], 330)
        title = "Входы 1, 2, 3"
        lines = ["Свободное измерение", "Три объекта: входы 1, 2, 3", "Экран (G) заземлён"]
    else:
        extra = g_stub(w)
        title = f"Вход {inputs[0]}"
        lines = ["Свободное измерение", f"Объект на входе {inputs[0]}"]
    body = out + instrument() + extra + w.svg() + sockets() + w.badges_svg() + caption(title, lines)
    picture(resource, 940, 470, body,
            "Free measurement: " + (f"one object on input {inputs[0]}" if len(inputs) == 1
                                    else "three objects on inputs 1, 2 and 3"))


# ------------------------------------------------------------- the table

def build():
    B = "Bushing/"
    Z = "Transformer/Z/"
    for side, key in (("HV", "ВН"), ("MV", "СН")):
        for phase in "ABC":
            single_phase_group(f"{B}1_{side}_{phase}.png", key, phase)
    for kind, side, letter in (("3", "ВН", "B"), ("3", "СН", "C"), ("2", "ВН", "B")):
        bushing_three_phase(f"{B}UST_T_{kind}_Tg_{letter}_3.png", kind, side, "ABC")
        for phase in "ABC":
            bushing_three_phase(f"{B}UST_T_{kind}_Tg_{letter}_{phase}.png", kind, side, phase)
    for phase in "ABC":
        bushing_c2(f"{B}GST_T_2_C2_{phase}.png", phase)

    for f, kind, name, measured, earthed in (
            ("T_2_Z_H_1", "2", "Т.2.Z.Н.1", ["НН"], ["ВН", "Бак"]),
            ("T_2_Z_B_1", "2", "Т.2.Z.В.1", ["ВН"], ["НН", "Бак"]),
            ("T_2_Z_BH_1", "2", "Т.2.Z.ВН.1", ["ВН", "НН"], ["Бак"]),
            ("T_3_Z_B_1", "3", "Т.3.Z.В.1", ["ВН"], ["СН", "НН", "Бак"]),
            ("T_3_Z_C_1", "3", "Т.3.Z.С.1", ["СН"], ["ВН", "НН", "Бак"]),
            ("T_3_Z_H_1", "3", "Т.3.Z.Н.1", ["НН"], ["ВН", "СН", "Бак"]),
            ("T_3_Z_BC_1", "3", "Т.3.Z.ВС.1", ["ВН", "СН"], ["НН", "Бак"]),
            ("T_3_Z_BCH_1", "3", "Т.3.Z.ВСН.1", ["ВН", "СН", "НН"], ["Бак"]),
            ("T_P_Z_H1_1", "P", "Т.P.Z.Н1.1", ["НН1"], ["НН2", "ВН", "Бак"]),
            ("T_P_Z_H2_1", "P", "Т.P.Z.Н2.1", ["НН2"], ["НН1", "ВН", "Бак"]),
            ("T_P_Z_BH1_1", "P", "Т.P.Z.ВН1.1", ["ВН", "НН1"], ["НН2", "Бак"]),
            ("T_P_Z_BH2_1", "P", "Т.P.Z.ВН2.1", ["ВН", "НН2"], ["НН1", "Бак"]),
            ("T_P_Z_BH12_1", "P", "Т.P.Z.ВН12.1", ["ВН", "НН1", "НН2"], ["Бак"]),
            ("T_A_Z_B_1", "A", "Т.A.Z.В.1", ["ВН", "СН"], ["НН"]),
            ("T_A_Z_H_1", "A", "Т.A.Z.Н.1", ["НН"], ["ВН", "СН"])):
        winding_main(f"{Z}{f}.png", kind, name, measured, earthed)

    for f, kind, name, energized, section, net, grounded, screens in (
            ("T_2_Zp_B_1", "2", "Т.2.Z+.В.1", "ВН", "ВН-НН", "2", "НН", ["Бак"]),
            ("T_2_Zp_B_2", "2", "Т.2.Z+.В.2", "ВН", "ВН-Бак", "1", "Бак", ["НН"]),
            ("T_2_Zp_H_1", "2", "Т.2.Z+.Н.1", "НН", "НН-Бак", "1", "Бак", ["ВН"]),
            ("T_3_Zp_B_1", "3", "Т.3.Z+.В.1", "ВН", "ВН-СН", "2", "СН", ["НН", "Бак"]),
            ("T_3_Zp_B_2", "3", "Т.3.Z+.В.2", "ВН", "ВН-НН", "3", "НН", ["СН", "Бак"]),
            ("T_3_Zp_B_3", "3", "Т.3.Z+.В.3", "ВН", "ВН-Бак", "1", "Бак", ["СН", "НН"]),
            ("T_3_Zp_C_1", "3", "Т.3.Z+.С.1", "СН", "СН-НН", "3", "НН", ["ВН", "Бак"]),
            ("T_3_Zp_H_1", "3", "Т.3.Z+.Н.1", "НН", "НН-Бак", "1", "Бак", ["ВН", "СН"]),
            ("T_P_Zp_B_1", "P", "Т.P.Z+.В.1", "ВН", "ВН-НН1", "2", "НН1", ["НН2", "Бак"]),
            ("T_P_Zp_B_2", "P", "Т.P.Z+.В.2", "ВН", "ВН-НН2", "3", "НН2", ["НН1", "Бак"]),
            ("T_P_Zp_B_3", "P", "Т.P.Z+.В.3", "ВН", "ВН-Бак", "1", "Бак", ["НН1", "НН2"]),
            ("T_P_Zp_H1_1", "P", "Т.P.Z+.Н1.1", "НН1", "НН1-Бак", "1", "Бак", ["ВН", "НН2"]),
            ("T_P_Zp_H1_2", "P", "Т.P.Z+.Н1.2", "НН1", "НН1-НН2", "3", "НН2", ["ВН", "Бак"]),
            ("T_P_Zp_H2_1", "P", "Т.P.Z+.Н2.1", "НН2", "НН2-Бак", "1", "Бак", ["ВН", "НН1"])):
        winding_additional(f"{Z}{f}.png", kind, name, energized, section, net, grounded, screens)

    free_measurement(f"{Z}FM_1.png", [1])
    free_measurement(f"{Z}FM_2.png", [2])
    free_measurement(f"{Z}FM_3.png", [3])
    free_measurement(f"{Z}FM_123.png", [1, 2, 3])

    for kind in (1, 3):
        svg = svg_doc(BOX_W, BOX_H, stand(kind), BOX_W, BOX_H)
        meaning = ("Test stand over the instrument: high-voltage lead, G earthed, lead on input 1"
                   if kind == 1 else
                   "Test stand over the instrument: high-voltage lead, G and leads on inputs 1, 2, 3")
        PICTURES.append((f"stand{kind}.png", BOX_W, BOX_H, svg, meaning))


# ----------------------------------------------------------------- output

def write_readme():
    lines = ["# Connection-scheme pictures", "",
             "Drawn by `tools/pictures/make_schemes.py` and rendered by `tools/pictures/render_svg`",
             "into 8-bit palette PNGs. Edit the generator, not the PNG files, and run it again.",
             "The instrument stands in the top-left 307 x 298 box of every picture; `stand1.png` and",
             "`stand3.png` cover that box, and the leads leave it at the same points in every picture.",
             "", "| Resource | Size | What it shows |", "|---|---|---|"]
    for res, w, h, _svg, meaning in PICTURES:
        lines.append(f"| `:/schemes/{res}` | {w} x {h} | {meaning} |")
    with open(os.path.join(OUT, "README.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", help="path of the render_svg tool")
    parser.add_argument("--only", default="", help="comma-separated name parts to render")
    parser.add_argument("--svg", help="also keep the SVG files in this folder")
    args = parser.parse_args()

    renderer = args.renderer or mp.find_renderer()
    if not renderer:
        sys.exit("render_svg not found: build the target render_svg and pass --renderer")
    build()
    names = [p[0] for p in PICTURES]
    if len(set(names)) != len(names):
        sys.exit("a picture is defined twice")
    pick = [k for k in args.only.split(",") if k]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        folder = args.svg or tmp
        os.makedirs(folder, exist_ok=True)
        jobs = []
        for i, (res, w, h, svg, _m) in enumerate(PICTURES):
            if pick and not any(k in res for k in pick):
                continue
            src = os.path.join(folder, res.replace("/", "_").replace(".png", ".svg"))
            with open(src, "w", encoding="utf-8") as f:
                f.write(svg)
            out = os.path.join(OUT, res)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            jobs.append(f"{src}\t{out}\t{w}\t{h}\tpalette")
        subprocess.run([renderer], input="\n".join(jobs) + "\n", text=True, check=True, env=env)
    if not pick:
        write_readme()
    print(f"{len(jobs)} scheme pictures written")


if __name__ == "__main__":
    main()
