#!/usr/bin/env python3
"""Writes a set of PNG files for the codec's tests, and an index of what each holds.

Built from the PNG standard alone (chunk layout, CRC-32, colour types and depths,
filters, Adam7, zlib) with nothing but zlib and struct. Valid files cover every colour
type and depth plain and interlaced, every filter, split and large image data, the
ancillary chunks and the codec's rulings for odd files; invalid files each fail with one
of the codec's exceptions.

Index: one line per file, fields separated by spaces.
  valid NAME key=value ...
    size=W,H format=COLOURTYPE,DEPTH,INTERLACE chunks=TYPE,TYPE,...
    samples=HEX  every sample of every pixel, row by row, 2 hex digits each (4 at depth 16);
                 a palette image gives its indices
    palette=HEX  red, green, blue of each PLTE entry
    trns=HEX     the tRNS body; single=0|1 whether it makes one colour transparent only
    gamma=N      the gAMA value the tables follow (absent: identity)
    keyword=HEX text=HEX   the one tEXt or zTXt chunk's keyword and text
    strict=0     the file departs from the standard (the codec accepts it by ruling)
  invalid NAME CLASS HEXMESSAGE
"""
import struct
import sys
import zlib
from pathlib import Path

SIGNATURE = bytes([137, 80, 78, 71, 13, 10, 26, 10])
ADAM7 = [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4), (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
FORMATS = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (2, 8), (2, 16), (3, 1), (3, 2), (3, 4), (3, 8),
           (4, 8), (4, 16), (6, 8), (6, 16)]
PNG = '"Portable Network Graphics"'
MESSAGES = {
    "EPNGInvalidFileHeader": f"The file being readed is not a valid {PNG} image because it contains an invalid "
                             "header. This file may be corruped, try obtaining it again.",
    "EPngUnexpectedEnd": f"This {PNG} image is invalid because the decoder found an unexpected end of the file.",
    "EPNGIHDRNotFirst": f"This {PNG} image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)",
    "EPNGUnknownCriticalChunk": f"This {PNG} image contains an unknown critical part which could not be decoded.",
    "EPNGNoImageData": f"This {PNG} image contains no data.",
    "EPngInvalidCRC": f"This {PNG} image is not valid because it contains invalid pieces of data (crc error)",
    "EPngInvalidIHDR": f"The {PNG} image could not be loaded because one of its main piece of data (ihdr) might "
                       "be corrupted",
    "EPNGSizeExceeds": f"This {PNG} image is not supported because either it's width or height exceeds the "
                       "maximum size, which is 65535 pixels length.",
    "EPNGUnknownCompression": f"This {PNG} image is encoded with an unknown compression scheme which could not "
                              "be decoded.",
    "EPNGUnknownInterlace": f"This {PNG} image uses an unknown interlace scheme which could not be decoded.",
    "EPNGInvalidPalette": f"The {PNG} image contains an invalid palette.",
    "EPNGMissingMultipleIDAT": f"This {PNG} image is invalid because it has missing image parts.",
    "EPNGOutMemory": "Some operation could not be performed because the system is out of resources. Close some "
                     "windows and try again.",
}
ZLIB_TEXTS = {-3: "data error (-3)", 2: "need dictionary (2)"}


def zlib_message(code):
    return ("Could not decompress the image because it contains invalid compressed data.\r\n Description: "
            + ZLIB_TEXTS[code])


class Random:
    """A small deterministic generator, so the set is the same on every build."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def chunk(kind, body):
    kind = kind.encode("ascii")
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def ihdr(width, height, depth, colour, interlace=0, compression=0, filter_method=0):
    return struct.pack(">IIBBBBB", width, height, depth, colour, compression, filter_method, interlace)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prior, step):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - step] if i >= step else 0
        b = prior[i]
        c = prior[i - step] if i >= step else 0
        predictor = {0: 0, 1: a, 2: b, 3: (a + b) // 2, 4: paeth(a, b, c)}.get(kind, 0)
        out.append((x - predictor) & 0xFF)
    return out


def pack_row(pixels, depth):
    """A PNG row from the pixels' samples (each pixel a tuple)."""
    out = bytearray()
    if depth == 16:
        for pixel in pixels:
            for s in pixel:
                out += struct.pack(">H", s)
        return out
    if depth == 8:
        for pixel in pixels:
            out += bytes(pixel)
        return out
    acc = bits = 0
    for pixel in pixels:
        for s in pixel:
            acc = acc << depth | s
            bits += depth
            if bits == 8:
                out.append(acc)
                acc = bits = 0
    if bits:
        out.append(acc << (8 - bits))
    return out


def scanlines(image, width, height, colour, depth, interlace, filters):
    """The filtered rows of the image; filters gives the filter type of each row in turn."""
    step = max(1, CHANNELS[colour] * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = bytearray()
    number = 0
    for row0, column0, row_step, column_step in passes:
        columns = range(column0, width, column_step)
        if not columns:
            continue
        prior = None
        for y in range(row0, height, row_step):
            row = pack_row([image[y][x] for x in columns], depth)
            prior = prior or bytes(len(row))
            raw += filter_row(filters(number), row, prior, step)
            prior = row
            number += 1
    return bytes(raw)


def hexes(image, depth):
    digits = 4 if depth == 16 else 2
    return "".join(f"{s:0{digits}x}" for row in image for pixel in row for s in pixel)


class Builder:
    def __init__(self, out):
        self.out = out
        self.index = []

    def write(self, name, data):
        (self.out / name).write_bytes(data)

    def invalid(self, name, data, exception, message=None):
        self.write(name, data)
        text = message if message is not None else MESSAGES[exception]
        self.index.append(f"invalid {name} {exception} {text.encode('latin-1').hex()}")

    def valid(self, name, width, height, colour, depth, interlace=0, filters=lambda n: n % 5, before=(),
              after=(), idat_split=None, level=6, palette=None, trns=None, gamma=None, text=None, kept=None,
              strict=True, image=None, data=None, seed=None):
        rnd = Random(seed if seed is not None else zlib.crc32(name.encode()))
        if palette is None and colour == 3:
            palette = bytes(rnd.next(256) for _ in range(3 * (1 << depth)))
        if image is None:
            top = len(palette) // 3 if colour == 3 else 1 << depth
            image = [[tuple(rnd.next(top) for _ in range(CHANNELS[colour])) for _ in range(width)]
                     for _ in range(height)]
        if data is None:
            data = zlib.compress(scanlines(image, width, height, colour, depth, interlace, filters), level)
        pieces = [data[i:i + idat_split] for i in range(0, len(data), idat_split)] if idat_split else [data]
        body = [("IHDR", ihdr(width, height, depth, colour, interlace))]
        body += list(before)
        if palette is not None:
            body.append(("PLTE", palette))
        if trns is not None:
            body.append(("tRNS", trns))
        body += [("IDAT", p) for p in pieces]
        body += list(after)
        body.append(("IEND", b""))
        self.write(name, SIGNATURE + b"".join(chunk(k, b) for k, b in body))
        if kept is None:
            kept = []
            for kind, _ in body:
                if kind != "cHRM" and not (kind == "IDAT" and "IDAT" in kept):
                    kept.append(kind)
        fields = [f"size={width},{height}", f"format={colour},{depth},{interlace}", "chunks=" + ",".join(kept),
                  "samples=" + hexes(image, depth)]
        if palette is not None:
            fields.append("palette=" + palette.hex())
        if trns is not None:
            single = colour in (0, 2) or (trns.count(0) == 1 and trns.count(255) == len(trns) - 1)
            fields += ["trns=" + trns.hex(), f"single={int(single)}"]
        if gamma is not None:
            fields.append(f"gamma={gamma}")
        if text is not None:
            fields += ["keyword=" + text[0].hex(), "text=" + text[1].hex()]
        if not strict:
            fields.append("strict=0")
        self.index.append(f"valid {name} " + " ".join(fields))


def formats_and_filters(b):
    modes = [("none", lambda n: 0), ("sub", lambda n: 1), ("up", lambda n: 2), ("average", lambda n: 3),
             ("paeth", lambda n: 4), ("mixed", lambda n: n % 5)]
    for colour, depth in FORMATS:
        for interlace in (0, 1):
            kind = "adam7" if interlace else "plain"
            for width in range(1, 10):
                height = 1 + (width % 5) * 2
                mode, filters = modes[width % 6]
                b.valid(f"c{colour}d{depth}_{kind}_w{width}_{mode}.png", width, height, colour, depth, interlace,
                        filters)
            for mode, filters in modes:
                b.valid(f"c{colour}d{depth}_{kind}_13x11_{mode}.png", 13, 11, colour, depth, interlace, filters)


def image_data_layouts(b):
    b.valid("idat_bytewise_rgb.png", 5, 5, 2, 8, idat_split=1)
    b.valid("idat_bytewise_palette_adam7.png", 7, 6, 3, 4, 1, idat_split=1)
    b.valid("idat_large_whole.png", 200, 120, 6, 8, level=0)
    b.valid("idat_large_split.png", 160, 160, 2, 16, 1, level=0, idat_split=70000)


def transparency(b):
    for depth in (1, 2, 4, 8, 16):
        rnd = Random(depth)
        image = [[(rnd.next(1 << depth),) for _ in range(6)] for _ in range(5)]
        key = image[2][3][0]
        b.valid(f"trns_grey_d{depth}.png", 6, 5, 0, depth, trns=struct.pack(">H", key), image=image)
    for depth in (8, 16):
        rnd = Random(depth + 100)
        image = [[tuple(rnd.next(4) * ((1 << depth) - 1) // 3 for _ in range(3)) for _ in range(7)]
                 for _ in range(4)]
        b.valid(f"trns_rgb_d{depth}.png", 7, 4, 2, depth, trns=struct.pack(">HHH", *image[1][1]), image=image)
    b.valid("trns_palette_single.png", 8, 4, 3, 4, trns=bytes([255, 255, 0] + [255] * 13))
    b.valid("trns_palette_partial.png", 8, 4, 3, 8, 1, trns=bytes((i * 37) & 0xFF for i in range(200)))
    b.valid("trns_palette_short.png", 5, 5, 3, 2, trns=bytes([0, 128]))
    b.valid("trns_palette_two_clear.png", 6, 3, 3, 2, trns=bytes([0, 0, 255, 255]))


def ancillary(b):
    for value in (45455, 100000):
        gama = [("gAMA", struct.pack(">I", value))]
        b.valid(f"gama_{value}_rgb.png", 9, 5, 2, 8, before=gama, gamma=value)
        b.valid(f"gama_{value}_palette.png", 7, 3, 3, 8, before=gama, gamma=value)
        b.valid(f"gama_{value}_grey.png", 5, 3, 0, 4, before=gama, gamma=value)
        b.valid(f"gama_{value}_rgba16_adam7.png", 7, 7, 6, 16, 1, before=gama, gamma=value)
    b.valid("text_plain.png", 4, 4, 0, 8, before=[("tEXt", b"Title\0A grey square")],
            text=(b"Title", b"A grey square"))
    story = bytes(ord("a") + i % 26 for i in range(2000))
    b.valid("text_compressed_long.png", 4, 4, 2, 8, after=[("zTXt", b"Comment\0\0" + zlib.compress(story))],
            text=(b"Comment", story))
    chrm = struct.pack(">8I", 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000)
    b.valid("chrm_dropped.png", 5, 5, 2, 8, before=[("cHRM", chrm)])
    b.valid("unknown_ancillary.png", 5, 3, 3, 4,
            before=[("bKGD", b"\x01"), ("pHYs", struct.pack(">IIB", 2835, 2835, 1))],
            after=[("prVt", bytes(range(40))), ("tIME", struct.pack(">HBBBBB", 2026, 12, 12, 18, 0, 5))])


def rulings(b):
    b.valid("ruling_text_without_zero.png", 3, 3, 0, 8, before=[("tEXt", b"OnlyAKeyword")],
            text=(b"OnlyAKeyword", b""), strict=False)
    b.valid("ruling_ztxt_without_method.png", 3, 3, 0, 8, before=[("zTXt", b"Key\0")], text=(b"Key", b""),
            strict=False)
    b.valid("ruling_gama_short.png", 3, 3, 2, 8, before=[("gAMA", b"\x00\x01\x86")], strict=False)
    rnd = Random(7)
    image = [[tuple(rnd.next(256) for _ in range(3)) for _ in range(4)] for _ in range(6)]
    early = zlib.compress(scanlines(image[:2], 4, 2, 2, 8, 0, lambda n: n % 5))
    cut = [row if y < 2 else [(0, 0, 0)] * 4 for y, row in enumerate(image)]
    b.valid("ruling_data_ends_early.png", 4, 6, 2, 8, image=cut, data=early, strict=False)
    palette = bytes(range(12))
    rnd = Random(8)
    image = [[(rnd.next(16),) for _ in range(5)] for _ in range(3)]
    b.valid("ruling_index_beyond_palette.png", 5, 3, 3, 4, palette=palette, image=image, strict=False)
    leftover = zlib.compress(b"\0" * 4)
    b.valid("ruling_idat_left_over.png", 3, 3, 0, 8, after=[("IDAT", leftover)], strict=False)
    b.valid("ruling_filter_type_5.png", 3, 2, 0, 8, filters=lambda n: 5 + n, strict=False)


def broken(b):
    good = SIGNATURE + chunk("IHDR", ihdr(2, 2, 8, 0))
    data = zlib.compress(b"\0\1\2\0\3\4")
    idat = chunk("IDAT", data)
    end = chunk("IEND", b"")

    def png(*chunks, header=ihdr(2, 2, 8, 0)):
        return SIGNATURE + chunk("IHDR", header) + b"".join(chunks) + end

    def flip(blob, at):
        blob = bytearray(blob)
        blob[at] ^= 1
        return bytes(blob)

    b.invalid("bad_signature.png", b"\x89PNG\r\n\x1a\x0b" + png()[8:], "EPNGInvalidFileHeader")
    b.invalid("bad_short_signature.png", SIGNATURE[:5], "EPNGInvalidFileHeader")
    b.invalid("bad_signature_only.png", SIGNATURE, "EPngUnexpectedEnd")
    b.invalid("bad_cut_in_chunk.png", png(idat)[:-20], "EPngUnexpectedEnd")
    b.invalid("bad_length_above_2_31.png", good + struct.pack(">I", 0x80000000) + b"tEXt" + b"a\0b" + idat + end,
              "EPngUnexpectedEnd")
    b.invalid("bad_length_past_end.png", good + struct.pack(">I", 5000) + b"tEXt" + b"a\0b" + idat + end,
              "EPngUnexpectedEnd")
    b.invalid("bad_ihdr_not_first.png", SIGNATURE + chunk("gAMA", struct.pack(">I", 45455)) + png()[8:],
              "EPNGIHDRNotFirst")
    b.invalid("bad_unknown_critical.png", png(chunk("CRIT", b"x"), idat), "EPNGUnknownCriticalChunk")
    b.invalid("bad_no_image_data.png", png(), "EPNGNoImageData")
    b.invalid("bad_crc_header.png", flip(png(idat), 29), "EPngInvalidCRC")
    b.invalid("bad_crc_ancillary.png", flip(png(chunk("tEXt", b"a\0b"), idat), 33 + 4 + 4 + 3), "EPngInvalidCRC")
    b.invalid("bad_crc_first_idat.png", flip(png(idat), 33 + len(idat) - 1), "EPngInvalidCRC")
    second = chunk("IDAT", data[4:])
    b.invalid("bad_crc_later_idat.png", flip(png(chunk("IDAT", data[:4]), second), 33 + 16 + len(second) - 1),
              "EPngInvalidCRC")
    headers = {
        "short": ihdr(2, 2, 8, 0)[:12], "width_0": ihdr(0, 2, 8, 0), "height_0": ihdr(2, 0, 8, 0),
        "rgb_depth_4": ihdr(2, 2, 4, 2), "palette_depth_16": ihdr(2, 2, 16, 3), "grey_depth_3": ihdr(2, 2, 3, 0),
        "grey_alpha_depth_4": ihdr(2, 2, 4, 4), "colour_type_5": ihdr(2, 2, 8, 5), "colour_type_7": ihdr(2, 2, 8, 7),
    }
    for name, header in headers.items():
        b.invalid(f"bad_ihdr_{name}.png", png(idat, header=header), "EPngInvalidIHDR")
    b.invalid("bad_ihdr_second.png", png(chunk("IHDR", ihdr(2, 2, 8, 0)), idat), "EPngInvalidIHDR")
    b.invalid("bad_width_65536.png", png(idat, header=ihdr(65536, 1, 8, 0)), "EPNGSizeExceeds")
    b.invalid("bad_height_65536.png", png(idat, header=ihdr(1, 65536, 8, 0)), "EPNGSizeExceeds")
    b.invalid("bad_above_2_28_pixels.png", png(idat, header=ihdr(20000, 20000, 8, 0)), "EPNGOutMemory")
    b.invalid("bad_compression_1.png", png(idat, header=ihdr(2, 2, 8, 0, compression=1)), "EPNGUnknownCompression")
    b.invalid("bad_interlace_2.png", png(idat, header=ihdr(2, 2, 8, 0, interlace=2)), "EPNGUnknownInterlace")
    palette = ihdr(2, 2, 8, 3)
    b.invalid("bad_palette_4_bytes.png", png(chunk("PLTE", b"\1\2\3\4"), idat, header=palette), "EPNGInvalidPalette")
    b.invalid("bad_palette_257_entries.png", png(chunk("PLTE", bytes(771)), idat, header=palette),
              "EPNGInvalidPalette")
    b.invalid("bad_trns_257_bytes.png", png(chunk("PLTE", bytes(6)), chunk("tRNS", bytes(257)), idat,
                                            header=palette), "EPNGInvalidPalette")
    b.invalid("bad_idat_interrupted.png",
              png(chunk("IDAT", data[:4]), chunk("tEXt", b"a\0b"), chunk("IDAT", data[4:])),
              "EPNGMissingMultipleIDAT")
    b.invalid("bad_zlib_data.png", png(chunk("IDAT", b"\x78\x9c\xff\xff\xff\xff")), "EPNGZLIBError",
              zlib_message(-3))
    b.invalid("bad_zlib_header.png", png(chunk("IDAT", b"\x12\x34" + data[2:])), "EPNGZLIBError", zlib_message(-3))
    packer = zlib.compressobj(zdict=b"\0\1\2\3\4")
    with_dictionary = packer.compress(b"\0\1\2\0\3\4") + packer.flush()
    b.invalid("bad_zlib_dictionary.png", png(chunk("IDAT", with_dictionary)), "EPNGZLIBError", zlib_message(2))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    b = Builder(out)
    formats_and_filters(b)
    image_data_layouts(b)
    transparency(b)
    ancillary(b)
    rulings(b)
    broken(b)
    (out / "index.txt").write_text("\n".join(b.index) + "\n")


if __name__ == "__main__":
    main()
