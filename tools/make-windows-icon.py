#!/usr/bin/env python3
"""Writes app/resources/cuiyu-sorter.ico, the Windows icon of the program and its installer,
from the program's PNG icons (16, 32, 48 and 256 pixels), each stored as PNG inside the icon
file as Windows Vista and later read it:  tools/make-windows-icon.py"""
import pathlib
import struct

resources = pathlib.Path(__file__).resolve().parent.parent / "app" / "resources"
sizes = [16, 32, 48, 256]
images = [(resources / f"cuiyu-sorter-{size}.png").read_bytes() for size in sizes]

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    # Width and height 0 stand for 256; 32 bits a pixel, one colour plane.
    side = 0 if size >= 256 else size
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)

(resources / "cuiyu-sorter.ico").write_bytes(header + entries + b"".join(images))
