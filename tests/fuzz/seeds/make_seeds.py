#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets beside this script, one folder per target.

The seeds are inputs the program meets on a good day: whole answer frames of every kind, the
settings file the program writes, the requests a browser or a scraper sends. They give the fuzzer
a start past the first checks instead of hours spent finding a frame start and a checksum. Run it
again after a change of the frame layout, the settings file or the status page's requests; the
seeds are kept in the tree so that a run needs nothing but this folder.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(monitor, tube, kind, sequence, payload=()):
    """An answer frame: start byte, sender, tube or group, kind, sequence, payload, checksum."""
    f = [255, monitor, tube, kind, sequence] + list(payload)
    f += [0] * (63 - len(f))
    assert all(0 <= b < 255 for b in f[1:]), "255 is only a frame's start"
    return bytes(f + [sum(f) % 256 % 255])


def counts(monitor, group, sequence, moving):
    """A counts frame of four tubes from `group`: a few beams crossed in the tubes `moving`."""
    p = [0, 0, 0, 0]  # status item (address, value), then bytes 7..8
    for j in range(4):
        block = [(group + j) & 15, 0, 0, 0, 0, 0, 0, 0, 0]
        if j in moving:
            block[1] = 0b01000010  # beams 1 and 3 once, beam 4 twice
            block[5] = (1 << 6) | 6  # beam 17 once; at position 7
        p += block
    return frame(monitor, group, 128, sequence, p)


def levels(monitor, tube, sequence):
    p = [0, 0, 0, 0]
    for i in range(17):
        p += [i % 16, (i * 7) % 16]
    return frame(monitor, tube, 131, sequence, p)


def dump(monitor, tube, sequence):
    p = [0, 0]
    for k in range(1, 6):
        p += [40 * k, 1 if k == 3 else 0]
    p += [0b10000, 9]  # flags, position
    return frame(monitor, tube, 1, sequence, p)


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# fuzz_frames: four steering bytes (flags, ticks, first monitor, range), then the line.
pass_of_two = b"".join(counts(m, g, (m * 4 + g) % 255, {0, 2} if m == 1 else {1})
                       for m in (1, 2) for g in (0, 4, 8, 12))
write("fuzz_frames", "counts_pass", bytes([0x00, 3, 0, 1]) + pass_of_two)
write("fuzz_frames", "levels", bytes([0x0a, 1, 0, 0]) + levels(1, 2, 5) + levels(1, 3, 6))
write("fuzz_frames", "dump", bytes([0x0c, 2, 0, 0]) + dump(1, 0, 1) + dump(1, 0, 2))
write("fuzz_frames", "split_frame", bytes([0x40, 7, 0, 0]) + counts(1, 0, 9, {3})[:30] +
      counts(1, 0, 9, {3}) + counts(1, 4, 10, {0}))
write("fuzz_frames", "unit_itself", bytes([0x00, 1, 0, 0]) + frame(0, 0, 128, 0, [3, 1]))

# fuzz_settings: the file as the program writes it, and as an older program left it.
write("fuzz_settings", "written", b"VIGSystem4 Settings File\r\nUpdate Interval: 60\r\n"
      b"Monitor Min: 1\r\nMonitor Max: 32\r\nComm Port: OrbelanHBOX\r\n"
      b"Output File Checkboxes: 111111\r\nTime Stamps: Standard\r\nEnd of File\r\n")
write("fuzz_settings", "local_stamps", b"VIGSystem4 Settings File\r\nUpdate Interval: 1800\r\n"
      b"Monitor Min: 200\r\nMonitor Max: 231\r\nComm Port: /dev/ttyUSB0\r\n"
      b"Output File Checkboxes: 100000\r\nEnd of File\r\n")
write("fuzz_settings", "commented", b"# a lab's own notes\nUpdate Interval: 3600\n"
      b"Monitor Min: 5\nMonitor Max: 5\nTime Stamps: Local\n")

# fuzz_http: what a browser, a scraper and a script send.
write("fuzz_http", "browser", b"GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: Mozilla/5.0\r\n"
      b"Accept: text/html\r\nConnection: keep-alive\r\n\r\n")
write("fuzz_http", "scraper", b"GET /metrics HTTP/1.1\r\nHost: localhost:8080\r\n"
      b"Authorization: Bearer secret\r\nAccept: text/plain;version=0.0.4\r\n\r\n")
write("fuzz_http", "json_http10", b"GET /api/status?x=1 HTTP/1.0\r\n\r\n")
write("fuzz_http", "head", b"HEAD /api/status HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n")
write("fuzz_http", "post", b"POST /api/status HTTP/1.1\r\nHost: localhost\r\n"
      b"Content-Length: 4\r\n\r\nabcd")
