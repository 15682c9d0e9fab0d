#!/usr/bin/env python3
"""Draws the program's images with the standard library only.

Run from anywhere: python3 resources/gen_images.py. Writes the files under
resources/resource/images/, rewrites resources/images.qrc to list them, and writes the
application icon for the desktop (hicolor theme: PNGs at each size and an SVG) under
packaging/icons/.

    python3 resources/gen_images.py --app-icon DIR   only the application icon, into DIR
"""
import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "resource", "images")
APP_ICON_ROOT = os.path.join(os.path.dirname(HERE), "packaging", "icons")
APP_ID = "cn.lumora.Lumora"
APP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SS = 4  # samples per pixel along each axis


# ---- shapes: predicates over a unit square (0..1, y downwards) ----

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, gap_from=None, gap_to=None):
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r0 * r0 <= d2 <= r1 * r1):
            return False
        if gap_from is None:
            return True
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        if gap_from <= gap_to:
            return not (gap_from <= a <= gap_to)
        return not (a >= gap_from or a <= gap_to)
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def stroke(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---- raster ----

def render(size, layers):
    """layers: list of (predicate, (r, g, b)). Later layers paint over earlier ones."""
    pixels = []
    step = 1.0 / (size * SS)
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px * SS + sx + 0.5) * step
                    y = (py * SS + sy + 0.5) * step
                    color = None
                    for inside, rgb in layers:
                        if inside(x, y):
                            color = rgb
                    if color is not None:
                        acc[0] += color[0]
                        acc[1] += color[1]
                        acc[2] += color[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                row.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n),
                            round(255 * n / (SS * SS))))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def png_bytes(pixels):
    size_y = len(pixels)
    size_x = len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size_x, size_y, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bytes(images):
    """A classic icon file: one 32-bit bitmap entry per size, with an empty AND mask."""
    entries = []
    blobs = []
    offset = 6 + 16 * len(images)
    for pixels in images:
        size = len(pixels)
        xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
        mask_row = ((size + 31) // 32) * 4
        mask = b"\x00" * (mask_row * size)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                           0, 0, 0, 0)
        blob = info + xor + mask
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                                   len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# ---- the images ----

BLUE = (37, 99, 235)
SKY = (56, 189, 248)
WHITE = (255, 255, 255)
GREEN = (22, 163, 74)
RED = (220, 38, 38)
GREY = (100, 116, 139)
LIGHT = (226, 232, 240)
AMBER = (217, 119, 6)


def logo():
    return [(circle(0.5, 0.5, 0.47), BLUE),
            (circle(0.5, 0.5, 0.36), SKY),
            (rect(0.34, 0.24, 0.46, 0.70), WHITE),
            (rect(0.34, 0.60, 0.68, 0.72), WHITE)]


def mainpanel():
    cells = []
    for (x, y) in ((0.12, 0.12), (0.54, 0.12), (0.12, 0.54), (0.54, 0.54)):
        cells.append((rounded(x, y, x + 0.34, y + 0.34, 0.07), BLUE if x == y else SKY))
    return cells


def switch_user():
    return [(stroke(0.15, 0.34, 0.72, 0.34, 0.11), BLUE),
            (polygon([(0.62, 0.16), (0.90, 0.34), (0.62, 0.52)]), BLUE),
            (stroke(0.28, 0.66, 0.85, 0.66, 0.11), GREEN),
            (polygon([(0.38, 0.48), (0.10, 0.66), (0.38, 0.84)]), GREEN)]


def about():
    return [(circle(0.5, 0.5, 0.44), BLUE),
            (circle(0.5, 0.29, 0.07), WHITE),
            (rounded(0.43, 0.42, 0.57, 0.78, 0.05), WHITE)]


def circular_arrow(color):
    return [(ring(0.5, 0.5, 0.24, 0.36, 20, 80), color),
            (polygon([(0.66, 0.14), (0.95, 0.30), (0.66, 0.46)]), color)]


def quit_icon():
    return [(ring(0.5, 0.54, 0.26, 0.38, 60, 120), RED),
            (rounded(0.44, 0.08, 0.56, 0.52, 0.05), RED)]


def arrow(left, color):
    pts = [(0.12, 0.5), (0.48, 0.16), (0.48, 0.36), (0.88, 0.36),
           (0.88, 0.64), (0.48, 0.64), (0.48, 0.84)]
    if not left:
        pts = [(1 - x, y) for (x, y) in pts]
    return [(polygon(pts), color)]


def cross(color, width=0.14):
    return [(stroke(0.3, 0.3, 0.7, 0.7, width), color), (stroke(0.7, 0.3, 0.3, 0.7, width), color)]


def process_stop():
    octagon = [(0.5 + 0.44 * math.cos(math.radians(22.5 + 45 * i)),
                0.5 + 0.44 * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
    return [(polygon(octagon), RED)] + cross(WHITE)


def dialog_error():
    return [(circle(0.5, 0.5, 0.44), RED),
            (rounded(0.43, 0.20, 0.57, 0.60, 0.05), WHITE),
            (circle(0.5, 0.74, 0.075), WHITE)]


def text_html():
    page = polygon([(0.18, 0.08), (0.62, 0.08), (0.82, 0.28), (0.82, 0.92), (0.18, 0.92)])
    layers = [(page, GREY), (polygon([(0.22, 0.12), (0.60, 0.12), (0.78, 0.30), (0.78, 0.88),
                                      (0.22, 0.88)]), WHITE),
              (polygon([(0.62, 0.08), (0.62, 0.28), (0.82, 0.28)]), GREY)]
    for i, y in enumerate((0.42, 0.56, 0.70)):
        layers.append((rect(0.30, y, 0.70 - 0.08 * i, y + 0.06), BLUE))
    return layers


def edit_clear():
    return [(rounded(0.08, 0.20, 0.92, 0.80, 0.12), AMBER)] + cross(WHITE, 0.12)


def add_tab():
    return [(rounded(0.08, 0.08, 0.92, 0.92, 0.16), GREEN),
            (rect(0.44, 0.24, 0.56, 0.76), WHITE), (rect(0.24, 0.44, 0.76, 0.56), WHITE)]


def close_tab():
    return [(circle(0.5, 0.5, 0.42), GREY)] + cross(WHITE, 0.12)


# The application icon is drawn from shapes that also have an SVG form, so the scalable
# icon and the bitmaps are one picture: a speech bubble holding an L on a rounded tile.
APP_ICON = [
    ("rounded", (0.06, 0.06, 0.94, 0.94, 0.20), BLUE),
    ("rounded", (0.17, 0.21, 0.83, 0.70, 0.13), WHITE),
    ("polygon", ((0.28, 0.62), (0.27, 0.86), (0.50, 0.68)), WHITE),
    ("rect", (0.38, 0.31, 0.48, 0.61), SKY),
    ("rect", (0.38, 0.51, 0.66, 0.61), SKY),
]


def app_icon_layers():
    makers = {"rounded": lambda a: rounded(*a), "rect": lambda a: rect(*a),
              "polygon": lambda a: polygon(list(a))}
    return [(makers[kind](args), color) for kind, args, color in APP_ICON]


def app_icon_svg():
    def fill(color):
        return "#%02x%02x%02x" % color

    parts = []
    for kind, args, color in APP_ICON:
        if kind == "polygon":
            points = " ".join("%g,%g" % (x * 256, y * 256) for x, y in args)
            parts.append('<polygon points="%s" fill="%s"/>' % (points, fill(color)))
        else:
            x0, y0, x1, y1 = (v * 256 for v in args[:4])
            radius = ' rx="%g"' % (args[4] * 256) if kind == "rounded" else ""
            parts.append('<rect x="%g" y="%g" width="%g" height="%g"%s fill="%s"/>'
                         % (x0, y0, x1 - x0, y1 - y0, radius, fill(color)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 256 256">\n  ' + "\n  ".join(parts) + "\n</svg>\n")


def write_app_icon(root):
    """The hicolor layout: <size>x<size>/apps/<id>.png and scalable/apps/<id>.svg."""
    for size in APP_ICON_SIZES:
        folder = os.path.join(root, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, APP_ID + ".png"), "wb") as out:
            out.write(png_bytes(render(size, app_icon_layers())))
    folder = os.path.join(root, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, APP_ID + ".svg"), "w") as out:
        out.write(app_icon_svg())


PNGS = {
    "main/common/mainpanel.png": (32, mainpanel),
    "main/common/switch.png": (32, switch_user),
    "main/common/about.png": (32, about),
    "main/common/relogin.png": (32, lambda: circular_arrow(GREEN)),
    "main/common/quit.png": (32, quit_icon),
    "browser/go-previous.png": (24, lambda: arrow(True, BLUE)),
    "browser/go-next.png": (24, lambda: arrow(False, BLUE)),
    "browser/process-stop.png": (24, process_stop),
    "browser/view-refresh.png": (24, lambda: circular_arrow(GREEN)),
    "browser/dialog-error.png": (16, dialog_error),
    "browser/text-html.png": (16, text_html),
    "browser/edit-clear.png": (16, edit_clear),
    "browser/tab-new.png": (16, add_tab),
    "browser/tab-close.png": (16, close_tab),
}

ICONS = {
    "main/common/logo.ico": ((16, 32, 48), logo),
}


def write(path, data):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as out:
        out.write(data)


def main():
    parser = argparse.ArgumentParser(description="Draws the program's images.")
    parser.add_argument("--app-icon", metavar="DIR",
                        help="write only the application icon, in the hicolor layout, into DIR")
    args = parser.parse_args()
    if args.app_icon:
        write_app_icon(args.app_icon)
        return

    write_app_icon(APP_ICON_ROOT)
    for path, (size, draw) in PNGS.items():
        write(path, png_bytes(render(size, draw())))
    for path, (sizes, draw) in ICONS.items():
        write(path, ico_bytes([render(s, draw()) for s in sizes]))

    files = sorted(list(PNGS) + list(ICONS))
    lines = ['<RCC>', '    <qresource prefix="/">']
    lines += ['        <file>resource/images/%s</file>' % f for f in files]
    lines += ['    </qresource>', '</RCC>', '']
    with open(os.path.join(HERE, "images.qrc"), "w") as qrc:
        qrc.write("\n".join(lines))


if __name__ == "__main__":
    main()
