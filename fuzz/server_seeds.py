#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets that play a server, which the fuzzer then
mutates: into fuzz/corpus/fuzz_server_messages/, well-formed server messages of each kind
the client reads, for a 64x48 screen of 32-bit pixels (red shift 16, green 8, blue 0);
into fuzz/corpus/fuzz_server_handshake/, a server's side of a connection from its
protocol version on, through each kind of security. Run it again after changing it; the
seeds are kept in the repository."""
import os
import struct
import zlib

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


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

# The server's side of a handshake: its version, security, result and initialisation.
V38, V33 = b"RFB 003.008\n", b"RFB 003.003\n"
OK = struct.pack(">I", 0)
FORMAT = struct.pack(">BBBBHHHBBBxxx", 32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
NAME = b"seed screen"
INIT = struct.pack(">HH", 64, 48) + FORMAT + struct.pack(">I", len(NAME)) + NAME
AFTER = update(raw, tight_fill) + bell


def types(*kinds):
    return bytes([len(kinds)] + list(kinds))


NONE, VNC, TLS, VENCRYPT, SASL, ULTRA_MS2, ARD = 1, 2, 18, 19, 20, 113, 30
ard_key = 16  # bytes of the modulus and of each key; real servers use 128
ard = struct.pack(">HH", 2, ard_key) + bytes([0xFF] * (ard_key - 1) + [0xC5]) + bytes([7] * ard_key)
ultra_ms2 = struct.pack(">QQQ", 5, 0xFFFFFFFB, 12345)

HANDSHAKES = {
    "none_38.bin": V38 + types(NONE) + OK + INIT + AFTER,
    "none_33.bin": V33 + struct.pack(">I", NONE) + INIT + AFTER,
    "vnc_auth.bin": V38 + types(VNC) + bytes(range(16)) + OK + INIT + AFTER,
    "refused.bin": V38 + types() + struct.pack(">I", 6) + b"go away",
    "auth_failed.bin": V38 + types(VNC) + bytes(16) + struct.pack(">I", 1) + struct.pack(">I", 4) + b"nope",
    "vencrypt_plain.bin": V38 + types(VENCRYPT) + bytes([0, 2, 0]) + bytes([1]) + struct.pack(">I", 256) +
    OK + INIT + AFTER,
    "vencrypt_tls.bin": V38 + types(VENCRYPT) + bytes([0, 2, 0]) + bytes([1]) + struct.pack(">I", 257) +
    bytes([1]) + bytes([0x16, 3, 1, 0, 4, 0, 0, 0, 0]),
    "tls.bin": V38 + types(TLS) + bytes([0x16, 3, 1, 0, 4, 0, 0, 0, 0]),
    "ard.bin": V38 + types(ARD) + ard + OK + INIT,
    "ultra_mslogon2.bin": V38 + types(ULTRA_MS2) + ultra_ms2 + OK + INIT,
    # A modulus of 0 once aborted the process; MSLogon comes with the 3.3 protocol's
    # 32-bit security type.
    "ard_zero_modulus.bin": V38 + types(ARD) + struct.pack(">HH", 2, ard_key) + bytes(2 * ard_key) + OK + INIT,
    "mslogon_zero_modulus.bin": V33 + struct.pack(">I", 0xFFFFFFFA) + struct.pack(">QQQ", 5, 0, 7) + OK + INIT,
    "sasl.bin": V38 + types(SASL) + struct.pack(">I", 5) + b"PLAIN" + struct.pack(">I", 0) + OK + INIT,
}

for directory, seeds in (("fuzz_server_messages", SEEDS), ("fuzz_server_handshake", HANDSHAKES)):
    os.makedirs(os.path.join(CORPUS, directory), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, directory, name), "wb") as f:
            f.write(data)
