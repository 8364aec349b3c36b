#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed inputs of one fuzz target into a folder outside the tree.

The seeds are made from the shared reader corpus at run time and are never kept in the repository:
some of its files carry licences we cannot ship, and its tweets are real people's data.

usage: prepare_seeds.py TARGET CORPUS_DIR OUT_DIR
"""
import json
import pathlib
import struct
import sys
import zipfile

MAX_SEED = 64 * 1024


def write(out: pathlib.Path, name: str, data: bytes) -> None:
    if data and len(data) <= MAX_SEED:
        (out / name).write_bytes(data)


def jsonl_line(corpus: pathlib.Path, out: pathlib.Path) -> None:
    for path in sorted((corpus / "json").glob("*")):
        write(out, path.name, path.read_bytes())
    # One seed per record: an input is a line or a few.
    for path in sorted((corpus / "tweets").rglob("*.jsonl")):
        for i, line in enumerate(path.read_bytes().splitlines()):
            write(out, f"{path.stem}-{i}.jsonl", line)


def csv(corpus: pathlib.Path, out: pathlib.Path) -> None:
    # The first byte of an input picks the delimiter (bit 0: tab) and a small read size.
    for path in sorted((corpus / "csv").rglob("*")):
        if path.suffix in (".csv", ".tsv") and path.is_file():
            tab = path.suffix == ".tsv"
            for size_bits in (0, 6):
                write(out, f"{path.stem}-{size_bits}{path.suffix}", bytes([size_bits | tab]) + path.read_bytes())


def xlsx(corpus: pathlib.Path, out: pathlib.Path) -> None:
    for path in sorted((corpus / "xlsx").glob("*.xlsx")):
        data = path.read_bytes()
        write(out, path.name, data)
        # The same workbook as a list of its XML parts, which the target packs into a stored archive.
        parts = []
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                if info.filename.endswith((".xml", ".rels")):
                    parts.append(b"@" + info.filename.encode() + b"\n" + archive.read(info))
        write(out, path.stem + ".parts", b"\n".join(parts))


def compound_stream(data: bytes, name: str) -> bytes:
    """The stream of that name in the root storage of a compound file, or nothing."""
    if len(data) < 512 or data[:8] != bytes.fromhex("d0cf11e0a1b11ae1"):
        return b""
    sector = 1 << struct.unpack_from("<H", data, 30)[0]
    mini_cutoff, = struct.unpack_from("<I", data, 56)

    def sector_data(s: int) -> bytes:
        return data[(s + 1) * sector:(s + 2) * sector]

    fat_sectors = [s for s in struct.unpack_from("<109I", data, 76) if s < 0xFFFFFFFA]
    fat = []
    for s in fat_sectors:
        fat += struct.unpack("<%dI" % (sector // 4), sector_data(s).ljust(sector, b"\0"))

    def chain(start: int) -> bytes:
        out, seen = b"", set()
        while start < len(fat) and start not in seen:
            seen.add(start)
            out += sector_data(start)
            start = fat[start]
        return out

    directory = chain(struct.unpack_from("<I", data, 48)[0])
    for at in range(0, len(directory) - 127, 128):
        length, = struct.unpack_from("<H", directory, at + 64)
        entry_name = directory[at:at + max(0, length - 2)].decode("utf-16-le", "replace")
        start, size = struct.unpack_from("<II", directory, at + 116)
        if entry_name == name and directory[at + 66] == 2:
            # A small stream lives in the mini stream, which the seeds do without.
            return chain(start)[:size] if size >= mini_cutoff else b""
    return b""


def xls(corpus: pathlib.Path, out: pathlib.Path) -> None:
    for path in sorted((corpus / "xls").glob("*.xls")):
        data = path.read_bytes()
        write(out, path.name, data)
        # The workbook stream alone, which the target puts into a compound file of its own.
        write(out, path.stem + ".stream", compound_stream(data, "Workbook"))


def bson_document(items: list) -> bytes:
    """A BSON document of (type byte, key, encoded value) items."""
    body = b"".join(bytes([kind]) + key.encode() + b"\0" + value for kind, key, value in items) + b"\0"
    return struct.pack("<i", len(body) + 4) + body


def bson_array(values: list) -> bytes:
    return bson_document([(kind, str(i), value) for i, (kind, value) in enumerate(values)])


def bson_int(n: int) -> bytes:
    return struct.pack("<i", n)


def bson_string(text: str) -> bytes:
    data = text.encode() + b"\0"
    return struct.pack("<i", len(data)) + data


def bson(corpus: pathlib.Path, out: pathlib.Path) -> None:
    # Arrays of documents, which no corpus file has: a header path through them collects several
    # values, bound as the JSON text of their list.
    people = bson_array([(0x03, bson_document([(0x10, "n", bson_int(1)), (0x02, "s", bson_string("x"))])),
                         (0x03, bson_document([(0x10, "n", bson_int(2)), (0x0A, "s", b"")])),
                         (0x04, bson_array([(0x03, bson_document([(0x10, "n", bson_int(3))]))]))])
    write(out, "made-array-of-documents.bson",
          bson_document([(0x04, "a", people), (0x03, "d", bson_document([(0x04, "e", people)]))])
          + bson_document([(0x04, "a", bson_array([])), (0x0A, "d", b"")]))
    for path in sorted((corpus / "bson").rglob("*.bson")):
        write(out, path.name, path.read_bytes())
    # The BSON corpus describes its cases as hex.
    for path in sorted((corpus / "bson").rglob("*.json")):
        try:
            spec = json.loads(path.read_text())
        except (ValueError, UnicodeDecodeError):
            continue
        if not isinstance(spec, dict):
            continue
        cases = spec.get("valid", []) + spec.get("decodeErrors", [])
        for i, case in enumerate(cases):
            hex_text = case.get("canonical_bson") or case.get("bson")
            if hex_text:
                try:
                    write(out, f"{path.stem}-{i}.bson", bytes.fromhex(hex_text))
                except ValueError:
                    pass


TARGETS = {"jsonl_line": jsonl_line, "csv": csv, "xlsx": xlsx, "xls": xls, "bson": bson}


def main() -> int:
    if len(sys.argv) != 4 or sys.argv[1] not in TARGETS:
        print(__doc__, file=sys.stderr)
        return 2
    corpus = pathlib.Path(sys.argv[2])
    out = pathlib.Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    TARGETS[sys.argv[1]](corpus, out)
    print(f"{sum(1 for _ in out.iterdir())} seeds in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
