#!/usr/bin/env python3
"""Writes the disk fuzz target's seed images into tests/fuzz/corpus/disk: tiny FDI, HDI, NHD
and D88 containers, each holding a FAT12 volume with SAVE0.ZRS, SAVE1.ZRS and SUB\\SAVE0.ZRS.
The other files there (named by their hashes) are small inputs a fuzzing run found, kept by
libFuzzer's -merge=1 -max_len=1500: headers and records that stop the readers early."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "disk")


def volume(bps, sectors, spc=1):
    """A FAT12 volume: 1 reserved sector, 2 FATs of 1 sector, 16 root entries."""
    v = bytearray(bps * sectors)
    v[0:3] = b"\xeb\x3c\x90"
    v[3:11] = b"ZRSFUZZ "
    struct.pack_into("<HBHBHHBH", v, 0x0B, bps, spc, 1, 2, 16, sectors, 0xF0, 1)
    root = 3 * bps
    data = root + (16 * 32 + bps - 1) // bps * bps
    fats = [bytearray(bps), bytearray(bps)]

    def fat_set(c, val):
        for f in fats:
            at = c + c // 2
            pair = struct.unpack_from("<H", f, at)[0]
            pair = (pair & 0x000F) | (val << 4) if c & 1 else (pair & 0xF000) | (val & 0xFFF)
            struct.pack_into("<H", f, at, pair)

    fat_set(0, 0xFF0)
    fat_set(1, 0xFFF)

    def entry(at, name, attr, cluster, size):
        struct.pack_into("<11sB10xHHHI", v, at, name, attr, 0x6000, 0x5622, cluster, size)

    # SAVE0.ZRS: clusters 2, 3; SAVE1.ZRS: cluster 4; SUB: cluster 5 holding SAVE0.ZRS at 6.
    entry(root, b"SAVE0   ZRS", 0x20, 2, bps + 10)
    fat_set(2, 3)
    fat_set(3, 0xFFF)
    entry(root + 32, b"SAVE1   ZRS", 0x21, 4, 20)
    fat_set(4, 0xFFF)
    entry(root + 64, b"SUB        ", 0x10, 5, 0)
    fat_set(5, 0xFFF)
    sub = data + 3 * bps * spc
    entry(sub, b".          ", 0x10, 5, 0)
    entry(sub + 32, b"..         ", 0x10, 0, 0)
    entry(sub + 64, b"SAVE0   ZRS", 0x20, 6, 30)
    fat_set(6, 0xFFF)
    for i in range(bps + 10):
        v[data + i] = (i * 7) & 0xFF
    v[bps : 2 * bps] = fats[0]
    v[2 * bps : 3 * bps] = fats[1]
    return bytes(v)


def header8(hs, disk_type, size, ss, spt, heads, cyls):
    return struct.pack("<8I", 0, disk_type, hs, size, ss, spt, heads, cyls)


def main():
    os.makedirs(OUT, exist_ok=True)
    vol = volume(512, 16)
    # FDI: a 32-byte header, one track of 16 sectors.
    with open(os.path.join(OUT, "fdi"), "wb") as f:
        f.write(header8(32, 0x90, len(vol), 512, 16, 1, 1) + vol)
    # HDI: 4 heads x 2 sectors of 512 bytes per cylinder, 3 cylinders; the partition takes
    # cylinders 1 and 2.
    table = bytearray(1024)
    table[510:512] = b"\x55\xaa"
    struct.pack_into("<BBxxBBHBBHBBH16s", table, 512, 0xA0, 0x81, 0, 0, 0, 0, 0, 1, 0, 0, 2,
                     b"FUZZ            ")
    disk = bytes(table) + bytes(4096 - 1024) + vol[:8192]
    with open(os.path.join(OUT, "hdi"), "wb") as f:
        f.write(header8(32, 0, len(disk), 512, 2, 4, 3) + disk)
    # NHD: the same disk behind a 512-byte header.
    nhd = bytearray(512)
    nhd[0:15] = b"T98HDDIMAGE.R0\0"
    struct.pack_into("<IIHHH", nhd, 0x110, 512, 3, 4, 2, 512)
    with open(os.path.join(OUT, "nhd"), "wb") as f:
        f.write(bytes(nhd) + disk)
    # A SASI HDI: 256-byte sectors, 4 heads x 4 sectors, 3 cylinders; the table in the second
    # physical sector (byte 256), the volume's 512-byte sectors two device sectors each.
    sasi = bytearray(4096)
    sasi[254:256] = b"\x55\xaa"
    struct.pack_into("<BBxxBBHBBHBBH16s", sasi, 256, 0xA1, 0xA1, 0, 0, 0, 0, 0, 1, 0, 0, 2,
                     b"FUZZ            ")
    disk256 = bytes(sasi) + vol[:8192]
    with open(os.path.join(OUT, "hdi256"), "wb") as f:
        f.write(header8(32, 0, len(disk256), 256, 4, 4, 3) + disk256)
    # Geometries whose products wrap past 2^64 to the disk size given (0): refused, never a
    # disk of 2^52 sectors over a file of a few bytes.
    with open(os.path.join(OUT, "hdi-wrap"), "wb") as f:
        f.write(header8(32, 0, 0, 4096, 1 << 20, 1 << 16, 1 << 16) + disk[:1024])
    wrap = bytearray(nhd)
    struct.pack_into("<IIHHH", wrap, 0x110, 512, 1 << 22, 1 << 15, 1 << 15, 4096)
    with open(os.path.join(OUT, "nhd-wrap"), "wb") as f:
        f.write(bytes(wrap))
    # D88: 2 tracks of 8 sectors of 512 bytes (N=2), stored R 1,5,2,6,3,7,4,8.
    d88 = bytearray(0x2B0)
    d88[0x1B] = 0x20
    body = bytearray()
    for t in range(2):
        struct.pack_into("<I", d88, 0x20 + 4 * t, 0x2B0 + len(body))
        for r in (1, 5, 2, 6, 3, 7, 4, 8):
            body += struct.pack("<BBBBHBBB5xH", t // 2, t % 2, r, 2, 8, 0, 0, 0, 512)
            at = (t * 8 + r - 1) * 512
            body += vol[at : at + 512]
    struct.pack_into("<I", d88, 0x1C, 0x2B0 + len(body))
    with open(os.path.join(OUT, "d88"), "wb") as f:
        f.write(bytes(d88) + body)


if __name__ == "__main__":
    main()
