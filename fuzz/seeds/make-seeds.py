#!/usr/bin/env python3
"""Makes the seeds that are easier to build than to keep by hand: Flash headers (plain and
zlib-packed, with and without a video stream), a VBR MP3 with its frame-count tag, small pictures
in the decoders' rarer layouts, and registry and update-feed files with the rarer forms.

    fuzz/seeds/make-seeds.py

Writes into the seed folders beside this script; needs ffmpeg and ImageMagick's convert for the
sound and the pictures. The files are committed; rerun only to change them.
"""

import struct
import subprocess
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def SwfTag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def SwfRect(xMin, xMax, yMin, yMax, bits=16):
    value = bits
    for field in (xMin, xMax, yMin, yMax):
        value = value << bits | (field & ((1 << bits) - 1))
    total = 5 + 4 * bits
    padded = (total + 7) // 8 * 8
    return (value << (padded - total)).to_bytes(padded // 8, "big")


def Swf(compressed, frames, fps, video):
    tags = SwfTag(9, b"\x10\x20\x30")  # the background colour
    if video:
        tags += SwfTag(60, struct.pack("<HHHHBB", 1, frames, 320, 240, 0, 2))
    tags += SwfTag(1) * 2 + SwfTag(0)  # two frames shown, then the end
    body = SwfRect(0, 320 * 20, 0, 240 * 20) + struct.pack("<HH", fps << 8, frames) + tags
    length = 8 + len(body)
    if compressed:
        return b"CWS" + bytes([10]) + struct.pack("<I", length) + zlib.compress(body)
    return b"FWS" + bytes([6]) + struct.pack("<I", length) + body


def Run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def MediaSeeds():
    folder = HERE / "mediaduration"
    (folder / "plain.swf").write_bytes(Swf(False, 48, 12, False))
    (folder / "packed-video.swf").write_bytes(Swf(True, 250, 25, True))
    with tempfile.TemporaryDirectory() as work:
        mp3 = Path(work) / "vbr.mp3"
        Run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.4",
            "-ac", "1", "-ar", "8000", "-c:a", "libmp3lame", "-q:a", "9", "-map_metadata", "-1",
            "-fflags", "+bitexact", "-y", str(mp3))
        (folder / "tone-vbr-mono.mp3").write_bytes(mp3.read_bytes())


def PictureSeeds():
    folder = HERE / "decoders"
    pattern = ["-size", "6x5", "gradient:red-blue"]
    for name, options in {
        "baseline-exif.jpg": ["-quality", "60", "-sampling-factor", "2x1"],
        "grey.jpg": ["-colorspace", "Gray", "-quality", "50"],
        "palette-trns.png": ["-transparent", "red", "-colors", "4", "PNG8:"],
        "interlaced16.png": ["-depth", "16", "-interlace", "PNG"],
        "bmp8-rle.bmp": ["-colors", "8", "-compress", "RLE", "BMP3:"],
        "bmp1.bmp": ["-monochrome", "BMP3:"],
    }.items():
        prefix = ""
        if options and options[-1].endswith(":"):
            prefix = options.pop()
        Run("convert", *pattern, "-strip", *options, prefix + str(folder / name))
    # A baseline JPEG as cameras write it: an Exif block whose orientation turns the picture.
    jpeg = (folder / "baseline-exif.jpg").read_bytes()
    tiff = b"II*\x00" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0)
    tiff += struct.pack("<I", 0)
    exif = b"Exif\x00\x00" + tiff
    (folder / "baseline-exif.jpg").write_bytes(
        jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + jpeg[2:])


REGISTRY = (
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Glimmerbox]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Glimmerbox\\Other Saver]\r\n"
    '"Binary"=hex:00,ff,10,\\\r\n'
    "  20,30\r\n"
    '"Expand"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\r\n'
    '"Big"=hex(b):01,02,03,04,05,06,07,08\r\n'
    '"Empty"=""\r\n'
    '"Zero"=dword:00000000\r\n'
    '"Max"=dword:ffffffff\r\n'
    '"With = sign"="x=y"\r\n'
)

UPDATE_FEED = """<?xml version="1.0" encoding="windows-1252"?>
<items>
  <item>
    <command>add</command>
    <url>http://media.example.org/../../etc/passwd?name=..%2Fx</url>
    <extension>jpg</extension>
    <imagesize position="center">stretch</imagesize>
  </item>
  <item><command>add</command><url>http://media.example.org/CON.gif</url></item>
  <item><command>add</command><url>http://media.example.org/a\\b\\trailing. .png </url></item>
  <item><command>delete</command><url>http://media.example.org/</url></item>
  <item><command>ADD</command><url>file:///tmp/x.jpg</url><caption>only text</caption></item>
</items>
"""


def TextSeeds():
    (HERE / "registry" / "types-crlf.reg").write_bytes(REGISTRY.encode())
    (HERE / "updatefeed" / "odd-names.xml").write_bytes(UPDATE_FEED.encode("cp1252"))


if __name__ == "__main__":
    MediaSeeds()
    PictureSeeds()
    TextSeeds()
