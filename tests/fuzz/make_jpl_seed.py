#!/usr/bin/env python3
"""Writes the seed of the planetary-file harness: the header, constant and
first data record of KESTA/files/JPLEPH_DE440, with the span end moved to
the end of that one record so that the small file is self-consistent."""
import pathlib
import struct

root = pathlib.Path(__file__).resolve().parents[2]
record = 8144
data = bytearray((root / "KESTA/files/JPLEPH_DE440").read_bytes()[: 3 * record])
start, _end, interval = struct.unpack_from("<3d", data, 2652)
struct.pack_into("<d", data, 2660, start + interval)
out = root / "tests/fuzz/corpus/jpl_header/one_record"
out.write_bytes(bytes(data))
print(out, len(data))
