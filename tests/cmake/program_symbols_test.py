#!/usr/bin/env python3
"""The Windows program carries no debug information, and its symbols are in the PDB beside it,
the one its debug directory names by signature: program_symbols_test.py PROGRAM PDB"""

import struct
import sys


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0", "not a PE file"
    count, = struct.unpack_from("<H", image, pe + 6)
    symbols, symbol_count = struct.unpack_from("<II", image, pe + 12)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    strings = symbols + symbol_count * 18
    found = []
    for i in range(count):
        at = optional + optional_size + i * 40
        raw_name = image[at:at + 8].rstrip(b"\0")
        name = raw_name.decode("latin-1")
        # A long name is "/" and its offset in the symbol table's strings.
        if name.startswith("/") and symbols:
            start = strings + int(name[1:])
            name = image[start:image.index(b"\0", start)].decode("latin-1")
        virtual_size, address, raw_size, raw_at = struct.unpack_from("<IIII", image, at + 8)
        found.append((name, address, max(virtual_size, raw_size), raw_at))
    return optional, found


def codeview_record(image):
    optional, found = sections(image)
    magic, = struct.unpack_from("<H", image, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    debug_rva, debug_size = struct.unpack_from("<II", image, directories + 6 * 8)
    for name, address, size, raw_at in found:
        if address <= debug_rva < address + size:
            debug_at = raw_at + debug_rva - address
            break
    else:
        raise AssertionError("the program has no debug directory")
    for entry in range(debug_size // 28):
        kind, _, _, data = struct.unpack_from("<IIII", image, debug_at + entry * 28 + 12)
        if kind == 2:  # CodeView
            assert image[data:data + 4] == b"RSDS", "the CodeView record is not a PDB 7.0 one"
            guid = image[data + 4:data + 20]
            age, = struct.unpack_from("<I", image, data + 20)
            return guid, age
    raise AssertionError("the program names no PDB")


def pdb_signature(pdb):
    assert pdb.startswith(b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"), "not a PDB"
    block, _, _, directory_bytes, _, map_block = struct.unpack_from("<IIIIII", pdb, 32)
    blocks = lambda count, at: struct.unpack_from("<%dI" % count, pdb, at)
    directory_blocks = blocks(-(-directory_bytes // block), map_block * block)
    directory = b"".join(pdb[b * block:(b + 1) * block] for b in directory_blocks)
    streams, = struct.unpack_from("<I", directory, 0)
    # A stream of no size is written as 0xFFFFFFFF.
    sizes = [0 if size == 0xFFFFFFFF else size
             for size in struct.unpack_from("<%dI" % streams, directory, 4)]
    # The blocks of stream 1, the PDB's information: version, time, age and GUID.
    at = 4 + 4 * streams + 4 * -(-sizes[0] // block)
    first, = struct.unpack_from("<I", directory, at)
    info = pdb[first * block:first * block + 28]
    _, _, age = struct.unpack_from("<III", info, 0)
    return info[12:28], age


def main(program, pdb):
    image = open(program, "rb").read()
    debug = [name for name, *_ in sections(image)[1] if name.startswith(".debug")]
    assert not debug, "the program carries debug information: %s" % ", ".join(debug)
    guid, age = codeview_record(image)
    pdb_guid, pdb_age = pdb_signature(open(pdb, "rb").read())
    assert guid == pdb_guid, "the PDB is another build's: %s, not %s" % (pdb_guid.hex(), guid.hex())
    assert age == pdb_age, "the PDB's age %d is not the program's %d" % (pdb_age, age)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except AssertionError as failure:
        print(failure)
        sys.exit(1)
