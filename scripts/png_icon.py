#!/usr/bin/env python3
"""Writes a Windows icon file (.ico) whose images are PNG files, as Windows Vista and later read
them: png_icon.py OUTPUT PNG...

Each image keeps its PNG bytes; the directory takes the size from the PNG's own header (256 is
written as 0, as the format wants). The images are written in the order given.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"{name}: {width}x{height} does not fit an icon (at most 256x256)")
    return width, height


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: png_icon.py OUTPUT PNG...")
    output, names = sys.argv[1], sys.argv[2:]
    images = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for (width, height), data in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                                 offset)
        offset += len(data)
    with open(output, "wb") as f:
        f.write(header + directory + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
