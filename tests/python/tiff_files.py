"""TIFF files built byte by byte, for the codec tests and the TIFF benchmark."""


def zstd_rle_frame(n, block=1 << 17):
    """A Zstandard frame of n bytes in run-length blocks, block i repeating the byte i % 256."""
    out = bytearray(b"\x28\xb5\x2f\xfd\x00\x38")  # magic, no content size, a 128 KiB window
    i = 0
    while n > 0:
        k = min(block, n)
        n -= k
        out += ((k << 3) | 2 | (n == 0)).to_bytes(3, "little") + bytes([i % 256])
        i += 1
    return bytes(out)


def one_strip_gray_tiff(width, rows, compression, strip):
    """An 8-bit gray TIFF of one strip."""
    tags = [(256, 4, width), (257, 4, rows), (258, 3, 8), (259, 3, compression), (262, 3, 1), (273, 4, 8),
            (277, 3, 1), (278, 4, rows), (279, 4, len(strip))]
    ifd = len(tags).to_bytes(2, "little") + b"".join(
        t.to_bytes(2, "little") + k.to_bytes(2, "little") + (1).to_bytes(4, "little") +
        (v.to_bytes(2, "little") + b"\0\0" if k == 3 else v.to_bytes(4, "little")) for t, k, v in tags)
    return b"II*\0" + (8 + len(strip)).to_bytes(4, "little") + strip + ifd + b"\0\0\0\0"
