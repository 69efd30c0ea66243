"""An independent model of the toy's rules, written from its design, for checking the driver.

It knows the formulas (pitch from height, scale search, chords, packing, conductor values), the
random sequence (MT19937 with its default seed, 24 high bits per draw) and the twip-to-pixel
mapping (floor of twips / 15 inside the playfield's frame); it never runs the program.
"""

import math
import struct
import zlib

PLAYFIELD_WIDTH = 5052.0  # outer size of the playfield box, twips
PLAYFIELD_HEIGHT = 3624.0
RASTER_WIDTH = 333  # pixels inside the two-pixel frame: round(5052 / 15) - 4
RASTER_HEIGHT = 238  # round(3624 / 15) - 4
TWIPS_PER_PIXEL = 15


def f32(value):
    """Rounds a real to single precision."""
    return struct.unpack("f", struct.pack("f", value))[0]


def round_half_even(value):
    return int(round(value))


def trunc_mod(a, b):
    return a - int(a / b) * b


class RandomSequence:
    """The program's random source: MT19937, default seed 5489, (word >> 8) / 2^24."""

    def __init__(self):
        self.state = [0] * 624
        self.state[0] = 5489
        for i in range(1, 624):
            prev = self.state[i - 1]
            self.state[i] = (1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF
        self.index = 624

    def _twist(self):
        mt = self.state
        for i in range(624):
            y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7FFFFFFF)
            mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
        self.index = 0

    def word(self):
        if self.index >= 624:
            self._twist()
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF

    def next(self):
        return (self.word() >> 8) / 16777216.0

    def skip(self, count):
        for _ in range(count):
            self.next()
        return self


def start_positions():
    """x, y of voices 1 to 3 and the conductor after start-up: round(W/2 + r*500) etc."""
    draws = RandomSequence()
    positions = []
    for _ in range(4):
        x = round_half_even(PLAYFIELD_WIDTH / 2 + draws.next() * 500)
        y = round_half_even(PLAYFIELD_HEIGHT / 2 + draws.next() * 500)
        positions.append((x, y))
    return positions


# --- data files -------------------------------------------------------------------------------


def read_items(path):
    with open(path, encoding="latin-1") as f:
        text = f.read().replace("\r\n", "\n").replace("\n", ",")
    return [item.strip() for item in text.split(",")]


def load_scales(path, count=5):
    """(names by index 1..count, table[scale][entry]) with scales 0..9 and entries 0..13."""
    items = read_items(path)
    table = [[0] * 14 for _ in range(10)]
    names = ["Chromatic"]
    for i in range(1, count + 1):
        record = items[(i - 1) * 14 : i * 14]
        names.append(record[0])
        for j in range(1, 14):
            table[i][j] = int(record[j])
    return names, table


def load_chords(path):
    items = read_items(path)
    table = [[[0] * 6 for _ in range(7)] for _ in range(6)]
    record = 0
    for scale in range(1, 6):
        for chord in range(1, 5):
            flags = items[record * 14 + 1 : record * 14 + 14]
            slot = 0
            for semitone, flag in enumerate(flags):
                if int(flag) == 1:
                    table[scale][chord][slot] = semitone
                    slot += 1
            record += 1
    return table


# --- notes ------------------------------------------------------------------------------------


def pack_note(note, channel, velocity, is_off):
    status = (128 if is_off else 144) + channel
    return (status + note * 256 + velocity * 65536) & 0xFFFFFFFF


def pack_program(program, channel):
    return (192 + channel + program * 256) & 0xFFFFFFFF


def quantise(note, scale, direction, shift, scales):
    if scale <= 0:
        return note
    n = note + shift
    if n < 1:
        n += 12
    while scales[scale][trunc_mod(n, 12)] == 0:
        n += direction
    return n - shift


class Music:
    """The shared musical state as the dump shows it."""

    def __init__(self, state):
        self.current_scale = state["currentScale"]
        self.key_shift = state["keyShift"]
        self.pitch_offset = state["pitchOffset"]
        self.key_bar_shift = state["keyBarShift"]
        self.offset_bar_shift = state["offsetBarShift"]

    def key(self):
        return self.key_shift + self.key_bar_shift

    def offset(self):
        return self.pitch_offset + self.offset_bar_shift


def pitch_from_height(y, direction, music, scales):
    base = math.floor(110 - y / 40)
    return quantise(base, music.current_scale, direction, music.key(), scales)


def bounce_messages(ball, sign_y, last_note, music, scales, chords):
    """Words a voice bounce sends, and the new lastNote."""
    words = []
    channel, volume = ball["channel"], ball["volume"]
    if ball["solo"] == 1:
        words.append(pack_note(last_note, channel, 100, True))
    note = pitch_from_height(ball["y"], sign_y, music, scales)
    if ball["chordMode"] == 0:
        words.append(pack_note(abs(note + music.offset()), channel, volume, False))
    elif music.current_scale <= 5:
        shape = chords[music.current_scale][trunc_mod(ball["x"], 3) + 1]
        for slot in range(5):
            n = quantise(shape[slot] + note, music.current_scale, -1, music.key(), scales)
            words.append(pack_note(n + music.offset(), channel, volume, False))
    return words, note


def height_value(y):
    """The conductor's value for a height: 12 - 24 y / H, divided first, ties to even."""
    return round_half_even(12 + (y / PLAYFIELD_HEIGHT) * -24)


# --- pixels -----------------------------------------------------------------------------------


def to_pixel(twips):
    return math.floor(twips / TWIPS_PER_PIXEL)


class Raster:
    """Pixels of a playfield region, drawn with the same mapping as the playfield."""

    def __init__(self, pixels=None):
        self.pixels = dict(pixels or {})

    def get(self, px, py):
        return self.pixels.get((px, py), 0)

    def fill(self, left, top, right, bottom, colour):
        for py in range(max(top, 0), min(bottom, RASTER_HEIGHT - 1) + 1):
            for px in range(max(left, 0), min(right, RASTER_WIDTH - 1) + 1):
                self.pixels[(px, py)] = colour

    def box(self, x1, y1, x2, y2, colour, solid_black_inside):
        left, right = to_pixel(min(x1, x2)), to_pixel(max(x1, x2))
        top, bottom = to_pixel(min(y1, y2)), to_pixel(max(y1, y2))
        if solid_black_inside:
            self.fill(left + 1, top + 1, right - 1, bottom - 1, 0)
        self.fill(left, top, right, top, colour)
        self.fill(left, bottom, right, bottom, colour)
        self.fill(left, top, left, bottom, colour)
        self.fill(right, top, right, bottom, colour)


def box_corners(x, y, draws, size=300):
    """The four corners of a block or erase box, each worked in single precision."""
    x, y, extent = f32(x), f32(y), f32(size)
    x1 = round_half_even(f32(x - f32(draws.next() * extent)))
    y1 = round_half_even(f32(y - f32(draws.next() * extent)))
    x2 = round_half_even(f32(f32(draws.next() * extent) + x))
    y2 = round_half_even(f32(f32(draws.next() * extent) + y))
    return x1, y1, x2, y2


def ring_component(draws):
    return round_half_even(f32(f32(draws.next() * f32(200.0)) + f32(55.0)))


def draw_block(raster, x, y, draws, solid_black_inside):
    x1, y1, x2, y2 = box_corners(x, y, draws)
    inset = 0
    for _ in range(6):
        r, g, b = ring_component(draws), ring_component(draws), ring_component(draws)
        x1, y1, x2, y2 = x1 + inset, y1 + inset, x2 - inset, y2 - inset
        raster.box(x1, y1, x2, y2, r + 256 * g + 65536 * b, solid_black_inside)
        inset += 4


def draw_erase_box(raster, x, y, draws, solid_black_inside):
    x1, y1, x2, y2 = box_corners(x, y, draws)
    raster.box(x1, y1, x2, y2, 0, solid_black_inside)


# --- PNG --------------------------------------------------------------------------------------


def read_png(path):
    """(width, height, pixels) of an 8-bit RGB PNG; pixels[y][x] is a colour value 0x00BBGGRR."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    assert (depth, colour_type, interlace) == (8, 2, 0), "expected 8-bit RGB, not interlaced"
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([line[3 * x] + 256 * line[3 * x + 1] + 65536 * line[3 * x + 2] for x in range(width)])
        prev = line
    return width, height, rows
