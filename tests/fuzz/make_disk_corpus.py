#!/usr/bin/env python3
"""Writes the disk fuzz target's seed images into tests/fuzz/corpus/disk: tiny FDI, HDI, NHD,
D88, NFD (r0, r1), Virtual98 FDD, DCP, THD, Virtual98 HDD, SLH, VHD (fixed and dynamic) and raw
hard-disk containers (and an HDI with a FAT32 partition), each holding a FAT12 volume with
SAVE0.ZRS, SAVE1.ZRS and SUB\\SAVE0.ZRS. The hostile-* files are those floppies damaged where
their readers check them. The other files there (named by their hashes) are small inputs a
fuzzing run found, kept by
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


def volume32():
    """A FAT32 volume of 64 sectors of 512 bytes: 4 reserved (the FSInfo in sector 1), 2 FATs
    of 1 sector; the root a chain of clusters 2 and 7, the same files as volume()'s."""
    bps, total, reserved = 512, 64, 4
    v = bytearray(bps * total)
    v[0:3] = b"\xeb\x58\x90"
    v[3:11] = b"ZRSFUZZ "
    struct.pack_into("<HBHBHHBHHHII", v, 0x0B, bps, 1, reserved, 2, 0, 0, 0xF8, 0, 0, 0, 0,
                     total)
    struct.pack_into("<IHHIHH", v, 0x24, 1, 0, 0, 2, 1, 0)
    v[510:512] = b"\x55\xaa"
    data = (reserved + 2) * bps
    fat = bytearray(bps)
    links = {0: 0x0FFFFFF8, 1: 0x0FFFFFFF, 2: 7, 7: 0x0FFFFFFF, 3: 4, 4: 0x0FFFFFFF,
             5: 0x0FFFFFFF, 6: 0x0FFFFFFF, 8: 0x0FFFFFFF}
    for c, val in links.items():
        struct.pack_into("<I", fat, 4 * c, val)

    def at(c):
        return data + (c - 2) * bps

    def entry(pos, name, attr, cluster, size):
        struct.pack_into("<11sB8xHHHHI", v, pos, name, attr, cluster >> 16, 0x6000, 0x5622,
                         cluster & 0xFFFF, size)

    entry(at(2), b"SAVE0   ZRS", 0x20, 3, bps + 10)
    entry(at(2) + 32, b"SAVE1   ZRS", 0x21, 5, 20)
    entry(at(2) + 64, b"SUB        ", 0x10, 6, 0)
    entry(at(6), b".          ", 0x10, 6, 0)
    entry(at(6) + 32, b"..         ", 0x10, 0, 0)
    entry(at(6) + 64, b"SAVE0   ZRS", 0x20, 8, 30)
    for i in range(bps + 10):
        v[at(3) + i] = (i * 7) & 0xFF
    fsinfo = bps
    struct.pack_into("<I", v, fsinfo, 0x41615252)
    struct.pack_into("<IIII", v, fsinfo + 484, 0x61417272, 58 - 7, 9, 0)
    struct.pack_into("<I", v, fsinfo + 508, 0xAA550000)
    v[reserved * bps : (reserved + 1) * bps] = fat
    v[(reserved + 1) * bps : (reserved + 2) * bps] = fat
    return bytes(v)


def header8(hs, disk_type, size, ss, spt, heads, cyls):
    return struct.pack("<8I", 0, disk_type, hs, size, ss, spt, heads, cyls)


def table(sector, end_cyl):
    """An IPL sector and a partition table (its second sector) with one DOS partition from
    cylinder 1 to `end_cyl`."""
    t = bytearray(2 * sector)
    t[sector - 2 : sector] = b"\x55\xaa"
    struct.pack_into("<BBxxBBHBBHBBH16s", t, sector, 0xA0, 0x81, 0, 0, 0, 0, 0, 1, 0, 0,
                     end_cyl, b"FUZZ            ")
    return bytes(t)


def disk_of(sector, per_cyl, cyls, vol):
    """A whole disk: the table in cylinder 0, the volume from cylinder 1."""
    d = bytearray(sector * per_cyl * cyls)
    d[0 : 2 * sector] = table(sector, cyls - 1)
    at = sector * per_cyl
    d[at : at + len(vol)] = vol
    return bytes(d)


def vhd_checksum(b):
    return ~sum(b) & 0xFFFFFFFF


def vhd_footer(size, dynamic, cyls, heads, spt):
    f = bytearray(512)
    f[0:8] = b"conectix"
    struct.pack_into(">IIQ", f, 8, 2, 0x10000, 512 if dynamic else 0xFFFFFFFFFFFFFFFF)
    f[28:32] = b"fuzz"
    struct.pack_into(">QQHBBI", f, 40, size, size, cyls, heads, spt, 3 if dynamic else 2)
    struct.pack_into(">I", f, 64, vhd_checksum(f))
    return bytes(f)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def hard_disks(vol):
    # THD: 8 heads x 33 sectors of 256 bytes; the file ends after the volume, short of its
    # two cylinders (the rest reads as zeros).
    per_cyl = 8 * 33
    thd = disk_of(256, per_cyl, 2, vol).rstrip(b"\0")
    write("thd", struct.pack("<H", 2) + bytes(254) + thd)
    # Virtual98 HDD: 4 heads x 4 sectors of 256 bytes, 4 cylinders, stored up to the volume.
    v98 = disk_of(256, 16, 4, vol).rstrip(b"\0")
    h = bytearray(220)
    h[0:8] = b"VHD1.00\0"
    struct.pack_into("<HHBBHI", h, 0x8C, 0, 256, 4, 4, 4, 64)
    write("v98", bytes(h) + v98)
    # SLH, VHD fixed and dynamic: 4 heads x 2 sectors of 512 bytes, 3 cylinders.
    disk = disk_of(512, 8, 3, vol[:8192])
    h = bytearray(512)
    h[0:4] = b"HDIM"
    struct.pack_into("<QIIII", h, 4, len(disk), 512, 3, 4, 2)
    write("slh", bytes(h) + disk)
    write("vhd_fixed", disk + vhd_footer(len(disk), False, 3, 4, 2))
    # The dynamic disk in blocks of 4 KB (one bitmap sector each), the middle block absent.
    block, blocks = 4096, len(disk) // 4096
    foot = vhd_footer(len(disk), True, 3, 4, 2)
    dyn = bytearray(1024)
    dyn[0:8] = b"cxsparse"
    struct.pack_into(">QQIII", dyn, 8, 0xFFFFFFFFFFFFFFFF, 1536, 0x10000, blocks, block)
    struct.pack_into(">I", dyn, 36, vhd_checksum(dyn))
    bat = bytearray(b"\xff" * 512)
    body = bytearray()
    for b in range(blocks):
        data = disk[b * block : (b + 1) * block]
        if not any(data):
            continue
        struct.pack_into(">I", bat, 4 * b, (2048 + len(body)) // 512)
        body += b"\xff" * 512 + data
    write("vhd_dynamic", foot + bytes(dyn) + bytes(bat) + bytes(body) + foot)
    # A raw hard disk: 4 heads x 33 sectors of 256 bytes (a SASI geometry), 2 cylinders.
    write("raw_hd", disk_of(256, 4 * 33, 2, vol))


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
    # The floppies with a record per sector: the same 2 tracks of 8 sectors of 512 bytes.
    order = (1, 5, 2, 6, 3, 7, 4, 8)

    def sector(t, r):
        at = (t * 8 + r - 1) * 512
        return vol[at : at + 512]

    # NFD r0: the fixed table of 163 x 26 records, the data in record order.
    nfd0 = bytearray(0x10A10)
    nfd0[0:15] = b"T98FDDIMAGE.R0\0"
    struct.pack_into("<IBB", nfd0, 0x110, len(nfd0), 0, 2)
    data = bytearray()
    for t in range(163):
        for s in range(26):
            at = 0x120 + (t * 26 + s) * 16
            if t >= 2 or s >= 8:
                nfd0[at] = 0xFF
                continue
            struct.pack_into("<11B", nfd0, at, t // 2, t % 2, order[s], 2, 1, 0, 0, 0, 0, 0, 0x10)
            data += sector(t, order[s])
    with open(os.path.join(OUT, "nfd0"), "wb") as f:
        f.write(bytes(nfd0) + data)
    # NFD r1: two track records of 8 sectors each after the fixed header.
    header = 0x3C0 + 2 * 16 * 9
    nfd1 = bytearray(header)
    nfd1[0:15] = b"T98FDDIMAGE.R1\0"
    struct.pack_into("<IBB", nfd1, 0x110, header, 0, 2)
    data = bytearray()
    for t in range(2):
        at = 0x3C0 + t * 16 * 9
        struct.pack_into("<I", nfd1, 0x120 + 4 * t, at)
        struct.pack_into("<HH", nfd1, at, 8, 0)
        for s, r in enumerate(order):
            struct.pack_into("<12B", nfd1, at + 16 + 16 * s, t // 2, t % 2, r, 2, 1, 0, 0, 0, 0, 0,
                             0, 0x10)
            data += sector(t, r)
    with open(os.path.join(OUT, "nfd1"), "wb") as f:
        f.write(bytes(nfd1) + data)
    # Virtual98 FDD: 160 x 26 IDs; a sector of one byte repeated is left out of the file.
    vfd = bytearray(b"\xff" * 0xC3FC)
    vfd[0:220] = bytes(220)
    vfd[0:8] = b"VFD1.00\0"
    data = bytearray()
    for t in range(2):
        for s, r in enumerate(order):
            d = sector(t, r)
            uniform = d == bytes([d[0]]) * 512
            off = 0xFFFFFFFF if uniform else 0xC3FC + len(data)
            struct.pack_into("<8BI", vfd, 220 + (t * 26 + s) * 12, t // 2, t % 2, r, 2,
                             d[0] if uniform else 0xFF, 0, 1, 0, off)
            if not uniform:
                data += d
    with open(os.path.join(OUT, "vfd"), "wb") as f:
        f.write(bytes(vfd) + data)
    # DCP: a 640 KB disk (8 x 512) with its first two tracks stored.
    dcp = bytearray(162)
    dcp[0] = 0x04
    dcp[1] = dcp[2] = 1
    with open(os.path.join(OUT, "dcp"), "wb") as f:
        f.write(bytes(dcp) + vol)
    # A FAT32 partition (sid 0x61) of 8 cylinders of 4 heads x 2 sectors after cylinder 0.
    table32 = bytearray(4096)
    table32[510:512] = b"\x55\xaa"
    struct.pack_into("<BBxxBBHBBHBBH16s", table32, 512, 0xA1, 0x61, 0, 0, 0, 0, 0, 1, 0, 0, 8,
                     b"FUZZ32          ")
    disk32 = bytes(table32) + volume32()
    with open(os.path.join(OUT, "fat32"), "wb") as f:
        f.write(header8(32, 0, len(disk32), 512, 2, 4, 9) + disk32)
    # Hostile forms of those, each refused with one line: they start the fuzzer at the checks.
    hostile = {
        "hostile-nfd0-repeated-r": (bytes(nfd0[:0x120 + 18]) + bytes([order[0]]) +
                                    bytes(nfd0[0x120 + 19:]) + bytes(8192)),
        "hostile-nfd1-overlap": bytes(nfd1[:0x124]) + struct.pack("<I", 0x3C0) + bytes(nfd1[0x128:])
        + bytes(8192),
        "hostile-vfd-inside-header": bytes(vfd[:220 + 8]) + struct.pack("<I", 0x100) +
        bytes(vfd[220 + 12:]) + bytes(data),
        "hostile-dcp-short": bytes(dcp) + vol[:-512],
    }
    for name, image in hostile.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(image)
    hard_disks(vol)


if __name__ == "__main__":
    main()
