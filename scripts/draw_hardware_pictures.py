#!/usr/bin/env python3
"""Draws the pictures of the hardware catalogue: one plain SVG per file name, an outline of the
device's form factor (bare board, cased node, e-paper device, handheld with keyboard, watch, card
tracker, display panel, solar node, outdoor repeater, single-board computer).

The drawings are simple and generic on purpose: they show what kind of device a node is, not a
particular product. Run it from the repository root after changing the catalogue:

    python3 scripts/draw_hardware_pictures.py

It rewrites src/assets/hw/*.svg (and removes pictures no longer listed).
"""

from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "src" / "assets" / "hw"
SIZE = 240

# Colours that read on light and dark backgrounds alike.
PCB = {"green": "#2f7d4f", "blue": "#2c5f9e", "black": "#33373d", "red": "#a8393a", "purple": "#5b4a9a"}
CASE = {"white": "#e6e8eb", "grey": "#8d949c", "black": "#3a3f45", "orange": "#e07b2e", "teal": "#2a8c8c"}
OUTLINE = "#1f2328"
SCREEN = "#16202b"
SCREEN_GLOW = "#4fb3d9"
EPAPER = "#d9dccf"
INK = "#3b3f36"
METAL = "#c9cdd2"
GOLD = "#d4a43a"


def rect(x, y, w, h, fill, r=0, stroke=OUTLINE, sw=2):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"/>')


def circle(cx, cy, r, fill, stroke=OUTLINE, sw=2):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}"/>'


def line(x1, y1, x2, y2, stroke=OUTLINE, sw=2):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}" stroke-width="{sw}" '
            f'stroke-linecap="round"/>')


def antenna(x, y, length=70):
    """A stub antenna standing up from a connector at (x, y)."""
    return "".join([
        rect(x - 5, y - 10, 10, 12, METAL, 2),
        rect(x - 6, y - 10 - length, 12, length, CASE["black"], 6),
    ])


def screen_lines(x, y, w, h, colour=SCREEN_GLOW, rows=3):
    parts = []
    for i in range(rows):
        ly = y + h * (i + 1) / (rows + 1)
        parts.append(line(x + w * 0.15, ly, x + w * (0.85 - 0.2 * (i % 2)), ly, colour, 3))
    return "".join(parts)


def screen(x, y, w, h, rows=3):
    return rect(x, y, w, h, SCREEN, 3) + screen_lines(x, y, w, h, SCREEN_GLOW, rows)


def epaper(x, y, w, h, rows=3):
    return rect(x, y, w, h, EPAPER, 3) + screen_lines(x, y, w, h, INK, rows)


def chip(x, y, w, h):
    pins = []
    for i in range(1, 4):
        px = x + w * i / 4
        pins.append(line(px, y - 4, px, y, METAL, 2))
        pins.append(line(px, y + h, px, y + h + 4, METAL, 2))
    return "".join(pins) + rect(x, y, w, h, CASE["black"], 2, sw=1.5)


def header_pins(x, y, count, step=10):
    return "".join(circle(x + i * step, y, 2.5, GOLD, sw=1) for i in range(count))


# --- form factors ------------------------------------------------------------------------------

def board(pcb="blue", w=120, h=150, has_screen=True, has_antenna=True, battery=False, gps=False):
    x = (SIZE - w) / 2
    y = SIZE - h - 20
    parts = [rect(x, y, w, h, PCB[pcb], 8)]
    parts.append(header_pins(x + 12, y + 10, int((w - 20) / 10)))
    parts.append(header_pins(x + 12, y + h - 10, int((w - 20) / 10)))
    if battery:
        parts.append(rect(x + 12, y + h * 0.55, w - 24, h * 0.28, CASE["black"], 10))
        parts.append(rect(x + w - 18, y + h * 0.64, 6, h * 0.1, METAL, 1, sw=1))
    if has_screen:
        parts.append(screen(x + w * 0.18, y + h * 0.18, w * 0.64, h * (0.22 if battery else 0.3)))
    parts.append(chip(x + w * 0.3, y + h * (0.45 if battery else 0.6), w * 0.4, h * 0.1 if battery else h * 0.16))
    if gps:
        parts.append(rect(x + w * 0.62, y + h * 0.43, w * 0.26, w * 0.26, METAL, 3))
    if has_antenna:
        parts.append(antenna(x + w - 16, y + 4, min(70, y - 8)))
    return parts


def module(pcb="black", w=70, h=90):
    """A tiny board or module without screen (stamp-sized boards, pro-micro, sticks)."""
    x = (SIZE - w) / 2
    y = (SIZE - h) / 2 + 20
    return [
        rect(x, y, w, h, PCB[pcb], 6),
        header_pins(x + 8, y + 8, int((w - 10) / 10)),
        header_pins(x + 8, y + h - 8, int((w - 10) / 10)),
        chip(x + w * 0.25, y + h * 0.35, w * 0.5, h * 0.3),
        rect(x + w * 0.35, y - 8, w * 0.3, 10, METAL, 2),
        antenna(x + w - 10, y + 2, 60),
    ]


def long_board(pcb="green"):
    """A long, narrow microcontroller board with a USB socket at one end."""
    w, h = 80, 180
    x = (SIZE - w) / 2
    y = (SIZE - h) / 2
    parts = [rect(x, y, w, h, PCB[pcb], 6), rect(x + w * 0.3, y - 8, w * 0.4, 14, METAL, 2)]
    for i in range(16):
        parts.append(circle(x + 8, y + 14 + i * 10.5, 3, GOLD, sw=1))
        parts.append(circle(x + w - 8, y + 14 + i * 10.5, 3, GOLD, sw=1))
    parts.append(chip(x + w * 0.28, y + h * 0.45, w * 0.44, w * 0.44))
    return parts


def cased(body="white", w=140, h=150, screen_kind="tft", buttons=2, has_antenna=True, r=18):
    x = (SIZE - w) / 2
    y = SIZE - h - 16
    parts = [rect(x, y, w, h, CASE[body], r)]
    sw, sh = w * 0.7, h * 0.42
    sx, sy = x + (w - sw) / 2, y + h * 0.14
    if screen_kind == "tft":
        parts.append(screen(sx, sy, sw, sh))
    elif screen_kind == "epaper":
        parts.append(epaper(sx, sy, sw, sh))
    else:
        parts.append(circle(x + w / 2, y + h * 0.35, h * 0.12, CASE["black"]))
        parts.append(circle(x + w / 2, y + h * 0.35, h * 0.05, SCREEN_GLOW, sw=0))
    for i in range(buttons):
        bx = x + w * (i + 1) / (buttons + 1)
        parts.append(circle(bx, y + h * 0.78, 9, CASE["grey"]))
    if has_antenna:
        parts.append(antenna(x + w - 22, y + 2, min(70, y - 8)))
    return parts


def epaper_device(w=170, h=120, body="black", has_antenna=True):
    x = (SIZE - w) / 2
    y = (SIZE - h) / 2 + 20
    parts = [rect(x, y, w, h, CASE[body], 10), epaper(x + 12, y + 12, w - 24, h - 36, 4)]
    parts.append(circle(x + w / 2, y + h - 12, 5, CASE["grey"], sw=1))
    if has_antenna:
        parts.append(antenna(x + w - 18, y + 2, min(60, y - 8)))
    return parts


def keyboard_handheld(body="black", screen_ratio=0.42, eink=False):
    w, h = 170, 190
    x = (SIZE - w) / 2
    y = SIZE - h - 12
    parts = [rect(x, y, w, h, CASE[body], 16)]
    sh = h * screen_ratio
    parts.append((epaper if eink else screen)(x + 14, y + 14, w - 28, sh, 3))
    ky = y + sh + 26
    rows, cols = 4, 10
    kw = (w - 28) / cols
    kh = (y + h - 14 - ky) / rows
    for r in range(rows):
        for c in range(cols):
            parts.append(rect(x + 14 + c * kw + 1.5, ky + r * kh + 1.5, kw - 3, kh - 3, CASE["grey"], 2, sw=1))
    return parts


def watch(body="black"):
    parts = [
        rect(85, 8, 70, 70, CASE["grey"], 10),
        rect(85, 162, 70, 70, CASE["grey"], 10),
        rect(60, 55, 120, 130, CASE[body], 26),
        screen(74, 70, 92, 100, 3),
        rect(178, 100, 10, 30, METAL, 3),
    ]
    return parts


def card(body="black", w=150, h=100):
    x = (SIZE - w) / 2
    y = (SIZE - h) / 2
    return [
        rect(x, y, w, h, CASE[body], 16),
        circle(x + 22, y + 22, 8, CASE["white"]),
        circle(x + w - 26, y + h / 2, 12, CASE["grey"]),
        line(x + 20, y + h - 22, x + w * 0.55, y + h - 22, CASE["grey"], 4),
        line(x + 20, y + h - 36, x + w * 0.4, y + h - 36, CASE["grey"], 4),
    ]


def panel(w=200, h=130, body="black", round_screen=False):
    x = (SIZE - w) / 2
    y = (SIZE - h) / 2
    parts = [rect(x, y, w, h, CASE[body], 12)]
    if round_screen:
        parts.append(rect(x + 10, y + 10, h - 20, h - 20, SCREEN, 8))
        parts.append(screen_lines(x + 10, y + 10, h - 20, h - 20, SCREEN_GLOW, 4))
        parts.append(circle(x + w - 30, y + 30, 8, CASE["grey"]))
    else:
        parts.append(screen(x + 12, y + 12, w - 24, h - 24, 5))
    return parts


def solar(body="grey"):
    parts = [rect(30, 30, 180, 120, "#1d3557", 6)]
    for i in range(1, 4):
        parts.append(line(30 + 45 * i, 30, 30 + 45 * i, 150, METAL, 1.5))
    parts.append(line(30, 90, 210, 90, METAL, 1.5))
    parts.append(rect(80, 150, 80, 60, CASE[body], 10))
    parts.append(circle(120, 180, 8, SCREEN_GLOW, sw=1))
    parts.append(rect(190, 60, 10, 140, CASE["black"], 5))
    return parts


def repeater(body="white"):
    return [
        rect(118, 4, 10, 60, CASE["black"], 5),
        rect(80, 60, 80, 160, CASE[body], 14),
        line(95, 90, 145, 90, CASE["grey"], 3),
        line(95, 104, 145, 104, CASE["grey"], 3),
        circle(120, 190, 8, SCREEN_GLOW, sw=1),
        rect(60, 130, 20, 12, METAL, 2),
        rect(160, 130, 20, 12, METAL, 2),
    ]


def computer(pcb="green"):
    """A single-board computer running the Linux build, with a terminal prompt."""
    parts = [rect(20, 50, 200, 140, PCB[pcb], 10)]
    parts.append(header_pins(34, 62, 18))
    parts.append(rect(40, 90, 80, 70, SCREEN, 4))
    parts.append('<path d="M52 110 L66 122 L52 134" fill="none" stroke="#4fb3d9" stroke-width="5" '
                 'stroke-linecap="round" stroke-linejoin="round"/>')
    parts.append(line(74, 138, 98, 138, SCREEN_GLOW, 5))
    parts.append(chip(140, 100, 50, 40))
    parts.append(rect(200, 100, 26, 30, METAL, 2))
    parts.append(rect(200, 140, 26, 30, METAL, 2))
    return parts


def hat(pcb="black"):
    parts = [rect(25, 60, 190, 120, PCB[pcb], 10), header_pins(40, 72, 17)]
    parts.append(chip(80, 110, 60, 40))
    parts.append(rect(160, 105, 40, 40, METAL, 4))
    parts.append(antenna(196, 62, 54))
    return parts


def stick(body="black"):
    return [
        rect(40, 95, 150, 50, CASE[body], 12),
        rect(14, 105, 30, 30, METAL, 3),
        circle(170, 120, 5, SCREEN_GLOW, sw=1),
        antenna(180, 97, 80),
    ]


# --- which picture shows which form factor -----------------------------------------------------

PICTURES = {
    # bare boards
    "tlora-v2-1-1_6.svg": lambda: board("black", 110, 150),
    "tlora-v2-1-1_8.svg": lambda: board("black", 110, 160),
    "tlora-t3s3-v1.svg": lambda: board("black", 100, 140),
    "tlora-c6.svg": lambda: board("black", 100, 130, has_screen=False),
    "tbeam.svg": lambda: board("black", 120, 190, battery=True, gps=True),
    "tbeam-s3-core.svg": lambda: board("black", 120, 180, battery=True, gps=True),
    "tbeam-1w.svg": lambda: board("red", 130, 190, battery=True, gps=True),
    "tbeam-bpf.svg": lambda: board("purple", 120, 190, battery=True, gps=True),
    "heltec-v3.svg": lambda: board("blue", 100, 150),
    "heltec_v4.svg": lambda: board("blue", 110, 155),
    "heltec-wsl-v3.svg": lambda: board("blue", 90, 150, has_screen=False),
    "heltec-ht62-esp32c3-sx1262.svg": lambda: module("blue", 80, 80),
    "heltec-wireless-tracker.svg": lambda: board("blue", 110, 170, gps=True),
    "heltec_wireless_tracker_v2.svg": lambda: board("blue", 115, 175, gps=True),
    "heltec-mesh-node-t114.svg": lambda: board("blue", 120, 120, has_screen=False),
    "heltec-t096.svg": lambda: board("blue", 110, 110, has_screen=False),
    "rak4631.svg": lambda: board("green", 150, 110, has_screen=False),
    "rak11200.svg": lambda: module("green", 90, 90),
    "rak11310.svg": lambda: module("green", 90, 90),
    "rak_3312.svg": lambda: module("green", 90, 100),
    "rak3401.svg": lambda: board("green", 140, 120, has_screen=False),
    "diy.svg": lambda: board("green", 160, 150, has_screen=True),
    "promicro.svg": lambda: module("black", 70, 120),
    "seeed-xiao-s3.svg": lambda: module("black", 60, 70),
    "seeed_xiao_nrf52_kit.svg": lambda: module("blue", 90, 100),
    "m5_c6l.svg": lambda: module("black", 90, 90),
    "pico.svg": lambda: long_board("green"),
    "rak6421.svg": lambda: hat("black"),
    "durazodazed_tux.svg": lambda: computer("green"),
    # cased nodes
    "heltec-v3-case.svg": lambda: cased("white", 130, 150),
    "rak4631_case.svg": lambda: cased("white", 150, 130, screen_kind="none", buttons=1),
    "heltec-mesh-node-t114-case.svg": lambda: cased("white", 130, 150),
    "nano-g2-ultra.svg": lambda: cased("black", 120, 170, buttons=3),
    "station-g2.svg": lambda: cased("black", 170, 130, buttons=3),
    "station-g3.svg": lambda: cased("black", 170, 140, buttons=3),
    "t-echo.svg": lambda: cased("black", 120, 170, screen_kind="epaper", buttons=2),
    "t-echo_plus.svg": lambda: cased("black", 125, 175, screen_kind="epaper", buttons=3),
    "techo_lite.svg": lambda: cased("grey", 115, 160, screen_kind="epaper", buttons=2),
    "thinknode_m1.svg": lambda: cased("orange", 120, 170, screen_kind="epaper", buttons=2),
    "thinknode_m2.svg": lambda: cased("black", 120, 160, screen_kind="tft", buttons=2),
    "thinknode_m3.svg": lambda: card("orange", 130, 110),
    "thinknode_m4.svg": lambda: cased("white", 110, 140, screen_kind="none", buttons=1),
    "thinknode_m6.svg": lambda: cased("grey", 150, 150, screen_kind="none", buttons=1),
    "thinknode_m7.svg": lambda: cased("orange", 130, 170, screen_kind="tft", buttons=3),
    "thinknode_m9.svg": lambda: cased("black", 130, 170, screen_kind="tft", buttons=3),
    "heltec-meshnode-t1.svg": lambda: cased("white", 130, 140, screen_kind="tft", buttons=1),
    "heltec_mesh_pocket.svg": lambda: cased("white", 140, 160, screen_kind="epaper", buttons=1, has_antenna=False),
    "heltec_rc32.svg": lambda: cased("black", 110, 160, screen_kind="tft", buttons=2),
    "heltec-rc52.svg": lambda: cased("black", 120, 170, screen_kind="tft", buttons=2),
    "heltec_rcc6.svg": lambda: cased("grey", 120, 150, screen_kind="none", buttons=2),
    "meshnology_w10.svg": lambda: cased("teal", 130, 160, screen_kind="tft", buttons=2),
    "meshnology_w12.svg": lambda: cased("teal", 140, 170, screen_kind="tft", buttons=3),
    "muzi_base.svg": lambda: cased("white", 150, 130, screen_kind="tft", buttons=2),
    "muzi_r1_neo.svg": lambda: cased("black", 130, 150, screen_kind="tft", buttons=2),
    "meteor_pro.svg": lambda: cased("orange", 140, 160, screen_kind="tft", buttons=3),
    "rak_wismesh_tag.svg": lambda: card("white", 120, 120),
    "rak-wismeshtap.svg": lambda: cased("grey", 140, 180, screen_kind="tft", buttons=0),
    "rak-wismesh-tap-v2.svg": lambda: cased("black", 140, 180, screen_kind="tft", buttons=0),
    "wio_tracker_l1_case.svg": lambda: cased("white", 130, 160, screen_kind="tft", buttons=2),
    # e-paper and small-display devices
    "heltec-wireless-paper.svg": lambda: epaper_device(180, 110, "white"),
    "heltec-wireless-paper-v1_0.svg": lambda: epaper_device(170, 110, "white"),
    "heltec-vision-master-e213.svg": lambda: epaper_device(180, 110, "black"),
    "heltec-vision-master-e290.svg": lambda: epaper_device(200, 100, "black"),
    "heltec-vision-master-t190.svg": lambda: panel(170, 110, "black"),
    "t5s3_epaper.svg": lambda: epaper_device(200, 150, "black", has_antenna=False),
    "mini-epaper-s3.svg": lambda: epaper_device(130, 130, "black", has_antenna=False),
    "wio_tracker_l1_eink.svg": lambda: cased("white", 130, 160, screen_kind="epaper", buttons=2),
    # handhelds with a keyboard
    "t-deck.svg": lambda: keyboard_handheld("black", 0.42),
    "tdeck_pro.svg": lambda: keyboard_handheld("black", 0.5, eink=True),
    "lilygo-tlora-pager.svg": lambda: keyboard_handheld("grey", 0.38),
    "m5stack_cardputer.svg": lambda: keyboard_handheld("orange", 0.32),
    # watches
    "t-watch-s3.svg": lambda: watch("black"),
    "t-watch-ultra.svg": lambda: watch("grey"),
    # card and puck trackers
    "tracker-t1000-e.svg": lambda: card("black", 150, 100),
    "seeed_mesh_tracker_x1.svg": lambda: card("grey", 140, 110),
    "wio-tracker-wm1110.svg": lambda: card("teal", 130, 100),
    # display panels
    "crowpanel_5_0.svg": lambda: panel(190, 120, "black"),
    "crowpanel_7_0.svg": lambda: panel(220, 140, "black"),
    "seeed-sensecap-indicator.svg": lambda: panel(150, 150, "white", round_screen=False),
    # solar and outdoor nodes
    "heltec-mesh-solar.svg": lambda: solar("grey"),
    "seeed_solar.svg": lambda: solar("white"),
    "rak2560.svg": lambda: repeater("white"),
}


def document(parts):
    body = "\n  ".join(parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n  {body}\n</svg>\n')


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*.svg"):
        if old.name not in PICTURES:
            old.unlink()
    for name, draw in sorted(PICTURES.items()):
        (OUT / name).write_text(document(draw()), encoding="utf-8")
    print(f"{len(PICTURES)} pictures in {OUT}")


if __name__ == "__main__":
    main()
