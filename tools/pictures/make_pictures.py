#!/usr/bin/env python3
"""Draws every picture of the instrument program.

Each picture is written as SVG and rendered by the small Qt tool render_svg
(tools/pictures/render_svg.cpp) into resources/icons/ and resources/images/.
The style: flat and rounded, a dark slate outline with one accent colour,
transparent background, drawn for a touch screen read in daylight.

    tools/pictures/make_pictures.py [--renderer PATH] [--sheet FILE.png]

Without --renderer the tool is looked for in the usual build folders.
--sheet also renders a contact sheet of all pictures for checking them.
Writes resources/icons/README.md with the list of pictures.
"""

import argparse
import base64
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

SLATE = "#263238"
BLUE = "#1E88E5"
GREEN = "#43A047"
RED = "#E53935"
AMBER = "#FB8C00"
GREY = "#78909C"
WHITE = "#FFFFFF"
LIGHT = "#ECEFF1"  # paper and light fills
PALE_BLUE = "#BBDEFB"
PALE_AMBER = "#FFE0B2"
FONT = "Liberation Sans"

PICTURES = []  # (resource path, width, height, svg text, meaning)


def svg_doc(width, height, body, vb_w=None, vb_h=None, defs=""):
    vb_w = vb_w or width
    vb_h = vb_h or height
    return ('<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:xlink="http://www.w3.org/1999/xlink" version="1.2" baseProfile="tiny" '
            f'width="{width}" height="{height}" viewBox="0 0 {vb_w} {vb_h}">'
            f'<defs>{defs}</defs>{body}</svg>')


def add(path, width, height, body, meaning, vb_w=48, vb_h=48, defs=""):
    PICTURES.append((path, width, height, svg_doc(width, height, body, vb_w, vb_h, defs), meaning))


def icon(name, meaning, size=48, vb=48, folder="icons", ext="png"):
    """Registers a square icon drawn on a vb x vb grid."""
    def wrap(fn):
        result = fn()
        body, defs = result if isinstance(result, tuple) else (result, "")
        add(f"{folder}/{name}.{ext}", size, size, body, meaning, vb, vb, defs)
        return fn
    return wrap


# ---------------------------------------------------------------- primitives

def shape(d, fill, sw=3, stroke=SLATE, extra=""):
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}/>')


def line(d, color, width, cap="round"):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" '
            f'stroke-linejoin="round" stroke-linecap="{cap}"/>')


def bold_line(d, color, width=7, outline=2):
    """A thick coloured stroke with a slate rim."""
    return line(d, SLATE, width + 2 * outline) + line(d, color, width)


def circle(cx, cy, r, fill, sw=3, stroke=SLATE):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"/>')


def ellipse(cx, cy, rx, ry, fill, sw=3, stroke=SLATE):
    return (f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"/>')


def rect(x, y, w, h, fill, rx=3, sw=3, stroke=SLATE):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" ry="{rx}" '
            f'fill="{fill}" stroke="{stroke}" stroke-width="{sw}"/>')


def text(x, y, s, size, fill=SLATE, weight="bold", anchor="middle", family=FONT, extra=""):
    s = s.replace("&", "&amp;").replace("<", "&lt;")
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" '
            f'font-weight="{weight}" fill="{fill}" text-anchor="{anchor}" {extra}>{s}</text>')


def group(body, transform):
    return f'<g transform="{transform}">{body}</g>'


def poly(points):
    return "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in points) + " Z"


# ------------------------------------------------------------ shared pieces

def badge_plus(cx=37, cy=37, r=9):
    return (circle(cx, cy, r, GREEN, 2.5) +
            line(f"M{cx - 5} {cy} H{cx + 5} M{cx} {cy - 5} V{cy + 5}", WHITE, 3.2))


def badge_minus(cx=37, cy=37, r=9):
    return circle(cx, cy, r, RED, 2.5) + line(f"M{cx - 5} {cy} H{cx + 5}", WHITE, 3.2)


def badge_eye(cx=36, cy=37, s=1.0):
    body = (shape("M-11 0 Q0 -10 11 0 Q0 10 -11 0 Z", WHITE, 2.5) +
            circle(0, 0, 4.2, BLUE, 2) + circle(0, 0, 1.6, SLATE, 0))
    return group(body, f"translate({cx} {cy}) scale({s})")


def sheet(x=9, y=4, w=30, h=40, fold=9, fill=WHITE):
    d = f"M{x} {y} H{x + w - fold} L{x + w} {y + fold} V{y + h} H{x} Z"
    f = f"M{x + w - fold} {y} V{y + fold} H{x + w}"
    return shape(d, fill) + line(f, SLATE, 2.5)


def text_lines(x1, x2, ys, color=GREY, width=2.5):
    return "".join(line(f"M{x1} {y} H{x2}", color, width) for y in ys)


def clipboard(fill=PALE_AMBER):
    return (rect(9, 7, 30, 38, AMBER, 4) + rect(13, 11, 22, 30, WHITE, 1.5, 2) +
            rect(17, 3, 14, 8, GREY, 2.5, 2.5))


def cylinder(x, top, w, h, fill, band_fill=None, sw=3):
    rx = w / 2
    ry = w / 6
    cx = x + rx
    body = (f"M{x} {top} V{top + h} A{rx} {ry} 0 0 0 {x + w} {top + h} V{top} "
            f"A{rx} {ry} 0 0 1 {x} {top} Z")
    out = shape(body, fill, sw)
    for k in (1, 2):
        yy = top + h * k / 3
        out += line(f"M{x} {yy} A{rx} {ry} 0 0 0 {x + w} {yy}", SLATE, sw * 0.8)
    out += ellipse(cx, top, rx, ry, band_fill or PALE_BLUE, sw)
    return out


def play_triangle(fill, x=12, y=7, w=28, h=34):
    return shape(f"M{x} {y} L{x + w} {y + h / 2} L{x} {y + h} Z", fill, 3)


def bolt(scale=1.0, dx=0.0, dy=0.0, fill=AMBER, sw=3):
    pts = [(29, 3), (11, 27), (22, 27), (18, 45), (37, 19), (26, 19), (33, 3)]
    pts = [(dx + x * scale, dy + y * scale) for x, y in pts]
    return shape(poly(pts), fill, sw)


def arrow(direction, color=BLUE, cx=24, cy=24, length=34, head=15, shaft=9):
    """A block arrow pointing right, turned to the given direction."""
    half = length / 2
    body = [(-half, -shaft / 2), (half - head, -shaft / 2), (half - head, -head),
            (half, 0), (half - head, head), (half - head, shaft / 2), (-half, shaft / 2)]
    angle = {"right": 0, "down": 90, "left": 180, "up": 270}[direction]
    return group(shape(poly(body), color, 3), f"translate({cx} {cy}) rotate({angle})")


def magnifier(inner=""):
    return (line("M30 30 L42 42", SLATE, 9) + line("M31 31 L41 41", GREY, 4.5) +
            circle(20, 20, 14, WHITE, 3.5) + inner)


def gear_path(cx, cy, teeth, r_out, r_in, tooth_frac=0.42):
    pts = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step
        half_top = step * tooth_frac / 2
        half_base = step * (tooth_frac + 0.16) / 2
        for ang, r in ((a - half_base, r_in), (a - half_top, r_out),
                       (a + half_top, r_out), (a + half_base, r_in)):
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    return poly(pts)


def padlock(open_, body_fill):
    if open_:
        shackle = "M14 22 V14 A9 9 0 0 1 32 14 V16"
        shackle = "M15 22 V13 A9 9 0 0 1 33 13 V15"
    else:
        shackle = "M15 22 V15 A9 9 0 0 1 33 15 V22"
    return (line(shackle, SLATE, 8) + line(shackle, GREY, 3.5) +
            rect(9, 21, 30, 23, body_fill, 4) +
            circle(24, 30, 3.6, SLATE, 0) + line("M24 31 V38", SLATE, 3.5))


def transformer_drawing(x, y, s, sw=3):
    """A power transformer: three bushings on the tank, radiators at the sides."""
    body = rect(1, 23, 6, 19, GREY, 1.5, sw) + rect(41, 23, 6, 19, GREY, 1.5, sw)
    for bx in (14, 24, 34):
        body += shape(f"M{bx - 3.5} 20 L{bx - 2} 6 H{bx + 2} L{bx + 3.5} 20 Z", WHITE, sw * 0.8)
        body += line(f"M{bx - 3.2} 11 H{bx + 3.2} M{bx - 3.6} 15.5 H{bx + 3.6}", SLATE, sw * 0.55)
        body += circle(bx, 4.5, 2.2, SLATE, 0)
    body += rect(6, 19, 36, 26, BLUE, 3, sw)
    body += line("M6 25 H42", SLATE, sw * 0.6)
    body += rect(16, 30, 16, 10, WHITE, 1, sw * 0.6)
    body += line("M19 33.5 H29 M19 37 H26", GREY, sw * 0.5)
    return group(body, f"translate({x} {y}) scale({s})")


def bushing_drawing(x, y, s, sheds=5, fill=LIGHT, sw=3):
    """A high-voltage bushing: terminal, porcelain sheds, flange."""
    body = circle(24, 4, 3, SLATE, 0)
    body += rect(21, 4, 6, 5, GREY, 1, sw * 0.7)
    top, bottom = 9, 36
    body += rect(19, top, 10, bottom - top, fill, 2, sw * 0.8)
    step = (bottom - top - 2) / sheds
    for k in range(sheds):
        yy = top + 3 + k * step
        body += ellipse(24, yy, 9, 2.3, WHITE, sw * 0.7)
    body += rect(13, bottom, 22, 4, GREY, 1, sw * 0.8)
    body += rect(20, bottom + 4, 8, 5, LIGHT, 1, sw * 0.7)
    return group(body, f"translate({x} {y}) scale({s})")


def tile(fill, glyph):
    return rect(4, 4, 40, 40, fill, 8, 3) + glyph


def coil_mark():
    """A small winding symbol (three turns) under a tile glyph."""
    return line("M12 39 a3 3.5 0 0 1 6 0 a3 3.5 0 0 1 6 0 a3 3.5 0 0 1 6 0 a3 3.5 0 0 1 6 0",
                WHITE, 2.6)


# ------------------------------------------------------- frame tool buttons

@icon("onebit_scheme", "Connection scheme: the instrument wired to the object (a capacitor)")
def _():
    return (line("M18 15 H35 V21 M18 33 H35 V27", SLATE, 3) +
            rect(4, 9, 14, 30, BLUE, 3) + text(11, 29, "~", 15, WHITE) +
            line("M26 21 H44 M26 27 H44", SLATE, 4.5, "butt") +
            circle(35, 15, 2.8, AMBER, 2) + circle(35, 33, 2.8, AMBER, 2))


@icon("onebit_add_test", "Create a new test: clipboard with a plus")
def _():
    return clipboard() + text_lines(17, 31, (19, 25, 31), GREY, 2.5) + badge_plus(36, 37, 9)


@icon("onebit_06_run", "Start the test: green play triangle")
def _():
    return play_triangle(GREEN)


@icon("onebit_20_lighting", "Measurement with user parameters / work in progress: lightning bolt")
def _():
    return bolt()


@icon("onebit_test_config", "Test set-up: clipboard with sliders")
def _():
    return (clipboard() + line("M17 19 H31 M17 27 H31 M17 35 H31", GREY, 2.5) +
            circle(21, 19, 2.6, BLUE, 2) + circle(28, 27, 2.6, BLUE, 2) +
            circle(23, 35, 2.6, BLUE, 2))


@icon("onebit_34_ok", "Ok / Yes / save: green check mark")
def _():
    return bold_line("M9 25 L20 36 L39 13", GREEN, 8, 2.5)


@icon("onebit_33_cancel", "Cancel / No / close: red cross")
def _():
    return bold_line("M12 12 L36 36 M36 12 L12 36", RED, 8, 2.5)


@icon("onebit_20_lighting_red", "Start the high-voltage measurement: red play triangle with a bolt")
def _():
    return (play_triangle(RED, 8, 4, 34, 40) +
            bolt(0.42, 10.5, 14.5, WHITE, 2.2))


@icon("onebit_20_lighting_down", "Continue the measurements: pause bar and play triangle")
def _():
    return rect(6, 8, 8, 32, GREEN, 2) + play_triangle(GREEN, 18, 8, 24, 32)


@icon("onebit_20_lighting_red_1", "Start one measurement of the list: red play triangle with 1")
def _():
    return (play_triangle(RED, 6, 4, 32, 38) + circle(36, 36, 10, WHITE, 2.5) +
            text(36, 41.5, "1", 15, SLATE))


@icon("onebit_20_lighting_right", "Go on to the next measurement: skip-forward")
def _():
    return play_triangle(BLUE, 6, 8, 26, 32) + rect(34, 8, 8, 32, BLUE, 2)


@icon("onebit_35_stop2", "Stop the measurements: red square")
def _():
    return rect(8, 8, 32, 32, RED, 5, 3) + rect(14, 14, 20, 20, "none", 2, 2, "#EF9A9A")


@icon("onebit_database", "Database: cylinder")
def _():
    return cylinder(8, 10, 32, 28, BLUE)


@icon("onebit_database_tg", "Choose an object in the database: cylinder marked tg")
def _():
    return cylinder(6, 9, 28, 27, BLUE) + circle(35, 36, 10, WHITE, 2.5) + \
        text(35, 40, "tg", 11, SLATE)


@icon("onebit_10_status", "Instrument status: screen with a pulse line")
def _():
    return (rect(4, 8, 40, 28, SLATE, 4, 3) + rect(8, 12, 32, 20, "#1B5E20", 1.5, 0) +
            line("M9 23 H16 L19 15 L24 30 L28 19 L31 23 H39", "#69F0AE", 2.8) +
            rect(18, 36, 12, 4, GREY, 0.5, 2) + rect(12, 40, 24, 4, GREY, 1.5, 2.5))


@icon("onebit_24_lock", "Lock the measurements: closed padlock")
def _():
    return padlock(False, AMBER)


@icon("onebit_23_unlock", "Unlock the measurements: open padlock")
def _():
    return padlock(True, GREEN)


@icon("onebit_16_view", "View stored measurements: chart sheet with an eye")
def _():
    return (sheet(6, 3, 30, 38) + line("M11 30 L17 22 L22 26 L29 14", BLUE, 3) +
            line("M11 35 H30", GREY, 2) + badge_eye(35, 38, 1.05))


@icon("onebit_37_question", "Help: question mark")
def _():
    return (circle(24, 24, 20, BLUE, 3) +
            text(24, 34, "?", 30, WHITE))


@icon("box_information", "Message box: information, blue disc with i")
def _():
    return (circle(24, 24, 20, BLUE, 3) + circle(24, 14.5, 3.2, WHITE, 0) +
            line("M24 21.5 V35", WHITE, 6))


@icon("box_warning", "Message box: warning, amber triangle with !")
def _():
    return (shape("M24 5 L44 40 H4 Z", AMBER, 3.5) +
            line("M24 16 V27", SLATE, 5.5) + circle(24, 35, 3, SLATE, 0))


@icon("box_critical", "Message box: error, red disc with a white cross")
def _():
    return (circle(24, 24, 20, RED, 3) +
            line("M16 16 L32 32 M32 16 L16 32", WHITE, 6))


@icon("box_question", "Message box: question, speech bubble with ?")
def _():
    return (shape("M10 6 H38 A6 6 0 0 1 44 12 V30 A6 6 0 0 1 38 36 H22 L12 44 V36 H10 "
                  "A6 6 0 0 1 4 30 V12 A6 6 0 0 1 10 6 Z", BLUE, 3) +
            text(24, 31, "?", 26, WHITE))


@icon("onebit_39_mr1", "Report: sheet with text and a bar chart")
def _():
    return (sheet() + text_lines(14, 28, (12,), SLATE, 3) + text_lines(14, 34, (18, 23), GREY, 2.5) +
            rect(14, 31, 4, 8, BLUE, 0.5, 1.5) + rect(20, 27, 4, 12, GREEN, 0.5, 1.5) +
            rect(26, 33, 4, 6, AMBER, 0.5, 1.5))


@icon("onebit_07_usb", "USB stick")
def _():
    return (rect(16, 3, 16, 12, LIGHT, 1.5, 3) + rect(19, 6, 3.5, 3.5, SLATE, 0, 0) +
            rect(25.5, 6, 3.5, 3.5, SLATE, 0, 0) +
            rect(11, 14, 26, 31, BLUE, 5, 3) +
            line("M24 40 V21 M24 32 L18 27 V24 M24 30 L30 26 V23", WHITE, 2.4) +
            shape("M21 22 L24 18 L27 22 Z", WHITE, 0) + circle(18, 23.5, 1.8, WHITE, 0) +
            rect(28.3, 21.3, 3.4, 3.4, WHITE, 0, 0) + circle(24, 40.5, 2.2, WHITE, 0))


@icon("onebit_21_parameters", "Instrument settings: gear")
def _():
    return (shape(gear_path(24, 24, 8, 21, 15.5), GREY, 3) + circle(24, 24, 6.5, WHITE, 3))


@icon("onebit_28_keyb", "On-screen keyboard")
def _():
    keys = ""
    for row, y in enumerate((15, 22)):
        for k in range(6):
            keys += rect(8 + k * 5.6, y, 3.8, 4, WHITE, 0.8, 0)
    keys += rect(8 + 5.6, 29, 3.8 + 5.6 * 3, 4, WHITE, 0.8, 0)
    keys += rect(8, 29, 3.8, 4, WHITE, 0.8, 0) + rect(8 + 5.6 * 5, 29, 3.8, 4, WHITE, 0.8, 0)
    return rect(3, 11, 42, 26, GREY, 5, 3) + keys


# ------------------------------------------------------------ LED lamps

def led(color, dim, lit, blinking):
    gid = f"g{color[1:]}{int(lit)}{int(blinking)}"
    if lit:
        stops = (f'<stop offset="0" stop-color="#FFFFFF"/>'
                 f'<stop offset="0.3" stop-color="{color}"/>'
                 f'<stop offset="0.75" stop-color="{color}"/>'
                 f'<stop offset="1" stop-color="{dim}"/>')
    else:
        stops = (f'<stop offset="0" stop-color="{dim}"/>'
                 f'<stop offset="1" stop-color="#1C262B"/>')
    defs = (f'<radialGradient id="{gid}" cx="26" cy="24" r="26" fx="24" fy="20" '
            f'gradientUnits="userSpaceOnUse">{stops}</radialGradient>'
            f'<linearGradient id="bz{gid}" x1="0" y1="0" x2="0" y2="64" gradientUnits="userSpaceOnUse">'
            f'<stop offset="0" stop-color="#CFD8DC"/><stop offset="1" stop-color="#546E7A"/>'
            f'</linearGradient>')
    body = ""
    if lit:
        body += circle(32, 32, 31, color, 0) .replace("/>", ' fill-opacity="0.4"/>')
    body += circle(32, 32, 27, f"url(#bz{gid})", 2.5)
    body += circle(32, 32, 20.5, f"url(#{gid})", 2.5)
    # gloss
    body += ('<ellipse cx="27" cy="23" rx="10" ry="6.5" fill="#FFFFFF" '
             f'fill-opacity="{0.75 if lit else 0.28}" transform="rotate(-25 27 23)"/>')
    if blinking:
        body += ('<circle cx="32" cy="32" r="29.5" fill="none" stroke="' + SLATE +
                 '" stroke-width="2" stroke-dasharray="5 4"/>')
    return body, defs


LEDS = {"red": (RED, "#7F1D1D"), "green": (GREEN, "#1B4D20"), "blue": (BLUE, "#0D3C6E")}
LED_STATES = {"on": (True, False, "lit"), "off": (False, False, "dark"),
              "on1": (True, True, "lit, blinking phase"),
              "off1": (False, True, "dark, blinking phase")}
for _colour, (_lit_colour, _dim) in LEDS.items():
    for _state, (_lit, _blink, _what) in LED_STATES.items():
        _body, _defs = led(_lit_colour, _dim, _lit, _blink)
        add(f"icons/panel_led_{_colour}_{_state}.png", 64, 64, _body,
            f"{_colour.capitalize()} instrument LED, {_what}", 64, 64, _defs)


# -------------------------------------------------------- keyboard keys

@icon("backspace", "Keyboard: delete the character before the cursor")
def _():
    return (shape("M4 24 L16 10 H43 V38 H16 Z", LIGHT, 3) +
            bold_line("M22 17 L35 31 M35 17 L22 31", RED, 4, 1.5))


@icon("caps", "Keyboard: capital letters")
def _():
    return shape("M24 5 L42 25 H32 V35 H16 V25 H6 Z", PALE_BLUE, 3) + rect(16, 39, 16, 5, BLUE, 1, 2.5)


@icon("lows", "Keyboard: small letters")
def _():
    return shape("M24 43 L42 23 H32 V13 H16 V23 H6 Z", WHITE, 3) + rect(16, 4, 16, 5, GREY, 1, 2.5)


@icon("enter", "Keyboard: enter, next field")
def _():
    return (line("M38 8 V26 H14", SLATE, 10) + line("M38 8 V26 H14", BLUE, 5) +
            shape("M5 26 L17 15 V37 Z", BLUE, 3))


@icon("clear", "Keyboard: clear the field")
def _():
    return (rect(3, 12, 42, 24, WHITE, 4, 3) + line("M9 19 V29", SLATE, 2.5) +
            circle(33, 24, 8.5, RED, 2.5) + line("M29.5 20.5 L36.5 27.5 M36.5 20.5 L29.5 27.5", WHITE, 2.8))


# --------------------------------------------------------- help viewer

@icon("onebit_29_left", "Back / left arrow")
def _():
    return arrow("left")


@icon("onebit_27_right", "Forward / right arrow")
def _():
    return arrow("right")


@icon("onebit_28_down_blue", "Next page: down arrow")
def _():
    return arrow("down")


@icon("onebit_30_up_blue", "Previous page: up arrow")
def _():
    return arrow("up")


@icon("onebit_02_zoom_in", "Zoom in: magnifier with plus")
def _():
    return magnifier(line("M13 20 H27 M20 13 V27", BLUE, 4.5))


@icon("onebit_02_zoom_out", "Zoom out: magnifier with minus")
def _():
    return magnifier(line("M13 20 H27", BLUE, 4.5))


@icon("onebit_02_zoom_100", "Actual size: magnifier with 1:1")
def _():
    return magnifier(text(20, 25, "1:1", 12.5, BLUE))


@icon("onebit_39_toc", "Show or hide the table of contents")
def _():
    out = rect(5, 5, 38, 38, WHITE, 4, 3)
    for y in (14, 24, 34):
        out += circle(12, y, 2.6, BLUE, 0) + line(f"M18 {y} H37", SLATE, 3)
    return out


# -------------------------------------------------- database and passport

@icon("onebit_31_plus", "Add: green plus")
def _():
    return bold_line("M24 8 V40 M8 24 H40", GREEN, 8, 2.5)


@icon("onebit_32_minus", "Delete / remove: red minus")
def _():
    return bold_line("M8 24 H40", RED, 8, 2.5)


@icon("onebit_32_minus_green", "Fold a section: green minus")
def _():
    return bold_line("M8 24 H40", GREEN, 8, 2.5)


def plant(x=0, y=0, s=1.0):
    body = (shape("M4 44 V20 L14 14 V20 L24 14 V20 L34 14 V6 H42 V44 Z", GREY, 3) +
            rect(9, 27, 6, 6, WHITE, 0.5, 2) + rect(19, 27, 6, 6, WHITE, 0.5, 2) +
            rect(29, 27, 6, 6, WHITE, 0.5, 2) + rect(20, 36, 7, 8, SLATE, 0.5, 0) +
            bolt(0.32, 31.5, 5.5, AMBER, 1.8))
    return group(body, f"translate({x} {y}) scale({s})")


@icon("plus_trans", "Add a plant or substation: building with a plus")
def _():
    return plant(0, 0, 0.92) + badge_plus(37, 37, 10)


@icon("onebit_20_edit", "Edit: pencil")
def _():
    body = (shape("M-5 -17 H5 V15 L0 24 L-5 15 Z", AMBER, 3) +
            shape("M-5 15 L0 24 L5 15 Z", PALE_AMBER, 2.5) +
            shape("M-1.8 20.5 L0 24 L1.8 20.5 Z", SLATE, 1.2) +
            rect(-5, -22, 10, 6, RED, 1.5, 3) + line("M0 -11 V13", "#EF6C00", 2))
    return group(body, "translate(24 24) rotate(45)")


def archive_box(fill=PALE_AMBER):
    return (rect(7, 22, 34, 22, AMBER, 3, 3) + rect(4, 16, 40, 8, fill, 2, 3) +
            rect(18, 28, 12, 5, WHITE, 1.5, 2.5))


@icon("onebit_save_to_archive", "Save to an archive file: arrow into a box")
def _():
    return archive_box() + group(arrow("down", BLUE, 0, 0, 22, 9, 6), "translate(24 11)")


@icon("onebit_load_from_archive", "Load from an archive file: arrow out of a box")
def _():
    return archive_box() + group(arrow("up", GREEN, 0, 0, 22, 9, 6), "translate(24 10)")


@icon("power_transformer_icon_32", "Power transformer (passport editor title)", size=64)
def _():
    return transformer_drawing(0, 0, 1.0, 2.4)


@icon("onebit_05_mr2", "Table of values (tap voltages, method)")
def _():
    out = rect(4, 7, 40, 34, WHITE, 3, 3) + rect(4, 7, 40, 9, BLUE, 3, 3)
    out += line("M4 24.5 H44 M4 33 H44 M17.3 16 V41 M30.7 16 V41", SLATE, 2)
    return out


# ----------------------------------------------- results, reports, files

@icon("onebit_02_view", "View a measurement: eye")
def _():
    return (shape("M3 24 Q24 3 45 24 Q24 45 3 24 Z", WHITE, 3) + circle(24, 24, 9, BLUE, 3) +
            circle(24, 24, 3.8, SLATE, 0) + circle(20.5, 20.5, 2, WHITE, 0))


@icon("onebit_erase", "Remove from the report: eraser")
def _():
    body = rect(-17, -8, 34, 16, WHITE, 3, 3) + shape("M-17 -5 A3 3 0 0 1 -14 -8 H-3 V8 H-14 A3 3 0 0 1 -17 5 Z", RED, 3)
    return group(body, "translate(25 22) rotate(-35)") + line("M6 43 H42", GREY, 3)


@icon("onebit_save_file", "Save: floppy disk")
def _():
    return (shape("M5 8 A3 3 0 0 1 8 5 H35 L43 13 V40 A3 3 0 0 1 40 43 H8 A3 3 0 0 1 5 40 Z", BLUE, 3) +
            rect(13, 5, 18, 12, LIGHT, 1, 2.5) + rect(24, 8, 4, 6, SLATE, 0.5, 0) +
            rect(11, 25, 26, 18, WHITE, 2, 2.5) + text_lines(15, 33, (31, 36), GREY, 2))


@icon("onebit_trash", "Do not save / discard: waste bin")
def _():
    return (shape("M10 14 H38 L35 44 H13 Z", GREY, 3) + rect(6, 9, 36, 6, LIGHT, 2, 3) +
            rect(19, 4, 10, 5, LIGHT, 1.5, 2.5) + line("M18 20 L19 38 M24 20 V38 M30 20 L29 38", WHITE, 2.6))


def chart_axes():
    return line("M6 4 V42 H44", SLATE, 3)


@icon("onebit_max_min", "Chart scale from minimum to maximum")
def _():
    return (chart_axes() + line("M10 10 H42 M10 34 H42", GREY, 2) +
            line("M14 28 L22 20 L30 24 L40 14", GREEN, 3) +
            bold_line("M35 15 V29", BLUE, 3, 1.2) +
            shape("M35 9 L39.5 16 H30.5 Z", BLUE, 2) + shape("M35 35 L39.5 28 H30.5 Z", BLUE, 2))


@icon("onebit_max_0", "Chart scale from zero to maximum")
def _():
    return (line("M13 4 V42 H45", SLATE, 3) + line("M16 10 H43", GREY, 2) +
            line("M17 32 L24 22 L30 26 L36 16", GREEN, 3) +
            bold_line("M40 20 V39", BLUE, 3, 1.2) + shape("M40 10 L44.5 17 H35.5 Z", BLUE, 2) +
            text(5.5, 46, "0", 13, SLATE))


@icon("onebit_13_open", "Open: folder")
def _():
    return (shape("M4 10 A2 2 0 0 1 6 8 H17 L21 12 H38 A2 2 0 0 1 40 14 V40 H4 Z", AMBER, 3) +
            shape("M4 40 L11 21 H45 L40 40 Z", "#FFB74D", 3))


@icon("system-software-update_9944", "Updater: software update (window icon and device button)",
      size=24, ext="ico")
def _():
    return (circle(24, 24, 20, GREEN, 3) +
            bold_line("M24 11 V30", WHITE, 6, 0) + shape("M13 26 L24 38 L35 26 Z", WHITE, 0))


# ------------------------------------------------------- database tree
# Drawn on the 48 grid and rendered at 32 x 32.

def tree_icon(name, meaning):
    return icon(name, meaning, size=32)


@tree_icon("tree_norvex", "Tree root: the instrument's database")
def _():
    return cylinder(7, 10, 34, 28, BLUE) + text(24, 34, "K", 13, WHITE)


@tree_icon("tree_plant", "Tree: plant or substation")
def _():
    return plant()


@tree_icon("tree_trans", "Tree: power transformer (object)")
def _():
    return transformer_drawing(0, 0, 1.0, 3)


@tree_icon("tree_user", "Tree: free or user measurement test")
def _():
    return tile(AMBER, line("M12 31 A13 13 0 0 1 36 31", WHITE, 3.5) +
                line("M24 32 L32 17", SLATE, 3.5) + circle(24, 32, 3.5, SLATE, 0))


@tree_icon("tree_tg", "Tree: bushings, tg and capacitance at one frequency")
def _():
    return tile(BLUE, text(24, 31, "tg", 21, WHITE))


@tree_icon("tree_tgp", "Tree: bushings, tg over a frequency range")
def _():
    return tile(BLUE, line("M10 13 V36 H39", WHITE, 3) + line("M12 31 Q22 30 26 22 T38 12", WHITE, 3.5))


@tree_icon("tree_hm", "Tree: bushings, insulation resistance")
def _():
    return tile(BLUE, text(24, 34, "R", 26, WHITE))


@tree_icon("tree_tg_w", "Tree: windings, tg and capacitance at one frequency")
def _():
    return tile(GREEN, text(24, 27, "tg", 19, WHITE) + coil_mark())


@tree_icon("tree_tgp_w", "Tree: windings, tg over a frequency range")
def _():
    return tile(GREEN, line("M10 10 V31 H39", WHITE, 3) +
                line("M12 27 Q22 26 26 19 T38 10", WHITE, 3.2) + coil_mark())


@tree_icon("tree_hm_w", "Tree: windings, insulation resistance")
def _():
    return tile(GREEN, text(24, 30, "R", 22, WHITE) + coil_mark())


@tree_icon("tree_meas", "Tree: a stored measurement")
def _():
    return sheet(8, 3, 32, 42) + line("M13 33 L19 24 L25 28 L34 15", BLUE, 3.5)


@tree_icon("tree_report", "Tree: a complex report")
def _():
    return (sheet(8, 3, 32, 42) + line("M13 17 L16 20 L21 14 M13 27 L16 30 L21 24 M13 37 L16 40 L21 34", GREEN, 2.8) +
            text_lines(25, 34, (18, 28, 38), GREY, 2.8))


# ------------------------------------------------------- phase markers

for _phase, _colour in (("a", AMBER), ("b", GREEN), ("c", RED)):
    add(f"images/phase_{_phase}.png", 32, 32,
        circle(24, 24, 20, _colour, 3) + text(24, 33, _phase.upper(), 26, WHITE),
        f"Phase {_phase.upper()} marker in result tables")


# ------------------------------------------------------ logos and splash

def emblem(x, y, s):
    """The product emblem: a bushing with a bolt in a blue disc."""
    body = (circle(24, 24, 22, BLUE, 3) + bushing_drawing(-2, 3.5, 0.82, 4, LIGHT, 3.5) +
            bolt(0.4, 24.5, 8.5, AMBER, 2.4))
    return group(body, f"translate({x} {y}) scale({s})")


def maker_mark(x, y, s):
    """The maker's mark: a slate square with a white N and a green stripe."""
    body = (rect(2, 2, 44, 44, SLATE, 8, 3) +
            line("M14 32 V10 L34 32 V10", WHITE, 5.5) + rect(11, 37, 26, 4.5, GREEN, 1.5, 0))
    return group(body, f"translate({x} {y}) scale({s})")


def splash():
    w, h = 480, 270
    body = rect(0, 0, w, h, WHITE, 0, 0) + rect(0, 0, w, 12, BLUE, 0, 0)
    body += emblem(34, 46, 3.0)
    body += text(318, 120, "Kalvar", 78, SLATE)
    body += line("M196 140 H440", GREEN, 4)
    body += text(318, 186, "Калвар", 42, BLUE)
    body += rect(1.5, 1.5, w - 3, h - 3, "none", 0, 3)
    return body


add("images/kalvar.png", 480, 270, splash(),
    "Start-up splash and main menu picture: the product name Kalvar / Калвар", 480, 270)

add("images/kalvar_logo.png", 476, 80,
    emblem(4, 4, 1.5) + text(88, 64, "Kalvar", 66, SLATE, anchor="start") +
    line("M318 66 H470", GREEN, 5) + text(394, 52, "Калвар", 34, BLUE),
    "Product logo in the report head (shown 119 x 20)", 476, 80)

add("images/norvex.png", 420, 120,
    maker_mark(6, 10, 2.1) + text(118, 84, "NORVEX", 72, SLATE, anchor="start", extra='letter-spacing="2"') +
    line("M120 102 H412", GREEN, 5),
    "Maker's logo in the report head (shown 105 x 30)", 420, 120)

add("images/norvex_icon.png", 64, 64, maker_mark(0, 0, 1.0), "Maker's mark: the updater's window icon")


# -------------------------------------------------- tests menu pictures

def menu_picture(name, body, meaning):
    add(f"images/{name}.png", 280, 130, body, meaning, 280, 130)


menu_picture("tgbushing",
             bushing_drawing(12, 2, 2.55, 6, LIGHT, 2.6) +
             line("M73 12 H229 V28", AMBER, 4) + circle(73, 12, 5, AMBER, 2) +
             rect(186, 28, 86, 70, BLUE, 10, 3) + text(229, 62, "tg δ", 30, WHITE) +
             text(229, 88, "C", 22, PALE_BLUE),
             "Tests menu: tg and capacitance of bushings")

menu_picture("tgtransformer",
             transformer_drawing(6, 0, 2.7, 2.2) +
             rect(152, 26, 120, 78, WHITE, 10, 3) +
             line("M168 44 a6 7 0 0 1 12 0 a6 7 0 0 1 12 0 a6 7 0 0 1 12 0 a6 7 0 0 1 12 0",
                  BLUE, 4) +
             line("M168 84 a6 7 0 0 0 12 0 a6 7 0 0 0 12 0 a6 7 0 0 0 12 0 a6 7 0 0 0 12 0",
                  GREEN, 4) +
             line("M164 64 H220", SLATE, 3) + text(246, 72, "tg δ", 20, SLATE),
             "Tests menu: tg and capacitance of transformer windings")

menu_picture("tgcomplex",
             transformer_drawing(0, 0, 2.7, 2.2) +
             group(clipboard() + line("M16 19 L18.5 21.5 L22 17 M16 27 L18.5 29.5 L22 25 M16 35 L18.5 37.5 L22 33", GREEN, 2) +
                   text_lines(25, 32, (19.5, 27.5, 35.5), GREY, 2), "translate(146 4) scale(2.6)"),
             "Tests menu: complex assessment of the transformer insulation")

menu_picture("tgfree",
             rect(8, 22, 110, 84, SLATE, 10, 3) + rect(18, 32, 90, 40, "#1B5E20", 4, 0) +
             text(63, 60, "0.35 %", 19, "#69F0AE") +
             circle(34, 88, 7, RED, 2.5) + circle(58, 88, 7, GREEN, 2.5) + circle(82, 88, 7, BLUE, 2.5) +
             line("M118 48 C160 48 160 30 206 30 M118 80 C160 80 160 98 206 98", AMBER, 4) +
             circle(206, 30, 5, AMBER, 2) + circle(206, 98, 5, AMBER, 2) +
             rect(190, 14, 84, 100, WHITE, 10, 3) +
             line("M206 30 H232 V56 M206 98 H232 V72", SLATE, 4) +
             line("M208 56 H256 M208 72 H256", SLATE, 7, "butt") +
             circle(206, 30, 5, AMBER, 2) + circle(206, 98, 5, AMBER, 2),
             "Tests menu: free measurement of any equipment's insulation")


# ----------------------------------------------------------------- output

def find_renderer():
    for build in sorted(os.listdir(os.path.dirname(ROOT))):
        candidate = os.path.join(os.path.dirname(ROOT), build, "tools", "render_svg")
        if build.startswith("build") and os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("render_svg")


def write_readme(path):
    lines = ["# Pictures", "",
             "Drawn by `tools/pictures/make_pictures.py` (flat style, slate outline, one accent",
             "colour) and rendered by `tools/pictures/render_svg`. Edit the generator, not the",
             "PNG files, and run it again.", "",
             "| Resource | Size | Meaning |", "|---|---|---|"]
    for res, w, h, _svg, meaning in PICTURES:
        lines.append(f"| `:/{res}` | {w} x {h} | {meaning} |")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def contact_sheet(tmp, renderer, out, zoom, pick):
    cols, cell_w, cell_h = 6, 300, 170
    chosen = [(i, p) for i, p in enumerate(PICTURES) if not pick or any(k in p[0] for k in pick)]
    rows = (len(chosen) + cols - 1) // cols
    body = f'<rect x="0" y="0" width="{cols * cell_w}" height="{rows * cell_h}" fill="#FFFFFF"/>'
    for n, (i, (res, w, h, _svg, _m)) in enumerate(chosen):
        x = (n % cols) * cell_w
        y = (n // cols) * cell_h
        png = os.path.join(ROOT, "resources", res)
        if res.endswith(".ico"):
            png = os.path.join(tmp, "ico.png")
            subprocess.run([renderer], input=f"{os.path.join(tmp, f'{i}.svg')}\t{png}\t{w}\t{h}\n",
                           text=True, check=False)
        with open(png, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        scale = min(zoom, 270 / w, 120 / h)
        dw, dh = w * scale, h * scale
        body += rect(x + 4, y + 4, cell_w - 8, cell_h - 8, "#FAFAFA", 6, 1, "#CFD8DC")
        body += (f'<image x="{x + (cell_w - dw) / 2}" y="{y + 10 + (120 - dh) / 2}" width="{dw}" '
                 f'height="{dh}" xlink:href="data:image/png;base64,{data}"/>')
        body += text(x + cell_w / 2, y + cell_h - 18, os.path.basename(res), 13, SLATE, "normal")
    svg = svg_doc(cols * cell_w, rows * cell_h, body)
    path = os.path.join(tmp, "sheet.svg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(svg)
    subprocess.run([renderer], input=f"{path}\t{out}\t{cols * cell_w}\t{rows * cell_h}\n",
                   text=True, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", help="path of the render_svg tool")
    parser.add_argument("--sheet", help="also write a contact sheet PNG here")
    parser.add_argument("--zoom", type=float, default=1.0, help="magnification on the sheet")
    parser.add_argument("--pick", default="", help="comma-separated name parts to show on the sheet")
    args = parser.parse_args()

    renderer = args.renderer or find_renderer()
    if not renderer:
        sys.exit("render_svg not found: build the target render_svg and pass --renderer")

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    names = [p[0] for p in PICTURES]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        sys.exit(f"pictures defined twice: {sorted(duplicates)}")

    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for i, (res, w, h, svg, _meaning) in enumerate(PICTURES):
            src = os.path.join(tmp, f"{i}.svg")
            with open(src, "w", encoding="utf-8") as f:
                f.write(svg)
            out = os.path.join(ROOT, "resources", res)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            jobs.append(f"{src}\t{out}\t{w}\t{h}")
        subprocess.run([renderer], input="\n".join(jobs) + "\n", text=True, check=True, env=env)
        write_readme(os.path.join(ROOT, "resources", "icons", "README.md"))
        if args.sheet:
            os.environ["QT_QPA_PLATFORM"] = "offscreen"
            contact_sheet(tmp, renderer, os.path.abspath(args.sheet), args.zoom,
                          [k for k in args.pick.split(",") if k])
    print(f"{len(PICTURES)} pictures written")


if __name__ == "__main__":
    main()
