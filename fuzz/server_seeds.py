#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_server_messages into fuzz/corpus/fuzz_server_messages/:
well-formed server messages of each kind the client reads, for a 64x48 screen of 32-bit
pixels (red shift 16, green 8, blue 0), which the fuzzer then mutates. Run it again after
changing it; the seeds are kept in the repository."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_server_messages")


def pixel(r, g, b):
    return struct.pack("<I", (r << 16) | (g << 8) | b)


def update(*rects):
    return struct.pack(">BxH", 0, len(rects)) + b"".join(rects)


def rect(x, y, w, h, encoding, body=b""):
    return struct.pack(">HHHHi", x, y, w, h, encoding) + body


def compact(n):
    """Tight's compact length: 7 bits a byte, up to three bytes."""
    out = bytes([n & 0x7F | (0x80 if n > 0x7F else 0)])
    if n > 0x7F:
        out += bytes([(n >> 7) & 0x7F | (0x80 if n > 0x3FFF else 0)])
        if n > 0x3FFF:
            out += bytes([n >> 14])
    return out


def tpixel(r, g, b):
    return bytes([r, g, b])


RAW, COPYRECT, RRE, CORRE, HEXTILE, ZLIB, TIGHT, ZRLE = 0, 1, 2, 4, 5, 6, 7, 16
NEW_SIZE, RICH_CURSOR, X_CURSOR, POINTER_POS, EXT_DESKTOP = -223, -239, -240, -232, -308
EXT_CLIPBOARD = -1063131698

raw = rect(0, 0, 8, 8, RAW, b"".join(pixel(i, 255 - i, i * 2 & 255) for i in range(64)))
copy = rect(16, 16, 8, 8, COPYRECT, struct.pack(">HH", 0, 0))
rre = rect(8, 8, 16, 16, RRE, struct.pack(">I", 2) + pixel(0, 0, 255) +
           pixel(255, 0, 0) + struct.pack(">HHHH", 1, 1, 4, 4) +
           pixel(0, 255, 0) + struct.pack(">HHHH", 6, 6, 8, 8))
corre = rect(0, 24, 16, 16, CORRE, struct.pack(">I", 1) + pixel(9, 9, 9) +
             pixel(200, 100, 50) + struct.pack(">BBBB", 2, 2, 5, 5))
# Hextile: one tile with background, foreground and two coloured subrectangles.
hextile = rect(32, 0, 16, 16, HEXTILE,
               bytes([0x02 | 0x04 | 0x08 | 0x10]) + pixel(0, 0, 0) + pixel(255, 255, 255) +
               bytes([2]) + pixel(255, 0, 0) + bytes([0x00, 0x33]) + pixel(0, 0, 255) + bytes([0x44, 0x22]))
zlib_body = zlib.compress(b"".join(pixel(i, i, i) for i in range(32)))
zlibrect = rect(0, 40, 32, 1, ZLIB, struct.pack(">I", len(zlib_body)) + zlib_body)
# Tight: a fill, basic data too short to compress, a palette of two, and the gradient filter.
tight_fill = rect(48, 0, 16, 16, TIGHT, bytes([0x80]) + tpixel(10, 20, 30))
tight_basic = rect(0, 0, 2, 1, TIGHT, bytes([0x00]) + tpixel(1, 2, 3) + tpixel(4, 5, 6))
palette_bits = bytes([0b10101010]) * 8
# Under 12 bytes of data come uncompressed, with no length.
tight_palette = rect(0, 0, 8, 8, TIGHT, bytes([0x40 | 0x10, 1, 1]) + tpixel(255, 0, 0) + tpixel(0, 255, 0) +
                     palette_bits)
gradient_stream = zlib.compressobj()
gradient = gradient_stream.compress(bytes(range(48)) * 2) + gradient_stream.flush(zlib.Z_SYNC_FLUSH)
tight_gradient = rect(0, 0, 32, 1, TIGHT, bytes([0x40 | 0x20, 2]) + compact(len(gradient)) + gradient)
# ZRLE: one 64x64 tile, solid, then one with a packed palette.
zrle_stream = zlib.compressobj()
zrle_tiles = bytes([1]) + tpixel(7, 8, 9)
zrle_data = zrle_stream.compress(zrle_tiles) + zrle_stream.flush(zlib.Z_SYNC_FLUSH)
zrle = rect(0, 0, 16, 16, ZRLE, struct.pack(">I", len(zrle_data)) + zrle_data)
zrle_stream2 = zlib.compressobj()
zrle_tiles2 = bytes([2]) + tpixel(1, 1, 1) + tpixel(2, 2, 2) + bytes([0b01010101]) * 8
zrle_data2 = zrle_stream2.compress(zrle_tiles2) + zrle_stream2.flush(zlib.Z_SYNC_FLUSH)
zrle_palette = rect(0, 0, 8, 8, ZRLE, struct.pack(">I", len(zrle_data2)) + zrle_data2)

cursor_pixels = b"".join(pixel(255, 255, 255) for _ in range(8 * 8))
cursor_mask = bytes([0xFF]) * 8
rich_cursor = rect(1, 1, 8, 8, RICH_CURSOR, cursor_pixels + cursor_mask)
x_cursor = rect(1, 1, 8, 8, X_CURSOR, bytes([255, 255, 255, 0, 0, 0]) + bytes([0xAA]) * 8 + cursor_mask)
pointer = rect(10, 10, 0, 0, POINTER_POS)
new_size = rect(0, 0, 80, 60, NEW_SIZE)
ext_desktop = rect(0, 0, 96, 64, EXT_DESKTOP,
                   struct.pack(">BxxxIHHHHI", 1, 1, 0, 0, 96, 64, 0))

colour_map = struct.pack(">BxHH", 1, 0, 2) + struct.pack(">HHH", 65535, 0, 0) + struct.pack(">HHH", 0, 65535, 0)
bell = bytes([2])
cut_text = struct.pack(">BxxxI", 3, 5) + b"hello"


def ext_clip(flags, payload):
    body = struct.pack(">I", flags) + payload
    return struct.pack(">Bxxxi", 3, -len(body)) + body


CAPS, TEXT, REQUEST, PEEK, NOTIFY, PROVIDE = 1 << 24, 1, 1 << 25, 1 << 26, 1 << 27, 1 << 28
clip_caps = ext_clip(CAPS | TEXT | REQUEST | PEEK | NOTIFY | PROVIDE, struct.pack(">I", 1 << 20))
text = "héllo\r\nwörld\0".encode()
clip_provide = ext_clip(PROVIDE | TEXT, zlib.compress(struct.pack(">I", len(text)) + text))
clip_request = ext_clip(REQUEST | TEXT, b"")
clip_notify = ext_clip(NOTIFY | TEXT, b"")

SEEDS = {
    "raw_copyrect.bin": update(raw, copy),
    "rre_corre_hextile.bin": update(rre, corre, hextile),
    "zlib.bin": update(zlibrect),
    "tight.bin": update(tight_fill, tight_basic, tight_palette, tight_gradient),
    "zrle.bin": update(zrle, zrle_palette),
    "cursors.bin": update(rich_cursor, x_cursor, pointer),
    "resize.bin": update(new_size) + update(raw) + update(ext_desktop) + update(tight_fill),
    "messages.bin": colour_map + bell + cut_text + update(raw),
    "extended_clipboard.bin": clip_caps + clip_provide + clip_request + clip_notify + cut_text,
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
