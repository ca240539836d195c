#!/usr/bin/env python3
"""Writes the seed datagrams of DNSResponseFuzzer into fuzz/corpus/DNSResponseFuzzer/.

Every seed answers a query for "a.b.c" with identifier 0x1234 (sent least
significant byte first), so the decoder gets past the identifier check.
"""
import pathlib
import struct

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "DNSResponseFuzzer"
QUESTION = b"\x01a\x01b\x01c\x00" + struct.pack(">HH", 1, 1)
ANSWERS_AT = 12 + len(QUESTION)


def name(dotted):
    return b"".join(bytes([len(p)]) + p.encode() for p in dotted.split(".") if p) + b"\x00"


def pointer(offset):
    return struct.pack(">H", 0xC000 | offset)


def record(owner, rtype, data):
    return owner + struct.pack(">HHIH", rtype, 1, 300, len(data)) + data


def reply(records, count=None, flags=0x8180, ident=b"\x34\x12", question=QUESTION):
    count = len(records) if count is None else count
    return ident + struct.pack(">HHHHH", flags, 1, count, 0, 0) + question + b"".join(records)


ADDRESS = bytes([10, 0, 0, 1])
CNAME_DATA_AT = ANSWERS_AT + 2 + 10

SEEDS = {
    "plain-a": reply([record(pointer(12), 1, ADDRESS)]),
    "cname-then-compressed-a": reply([record(pointer(12), 5, name("alias.example")),
                                      record(pointer(CNAME_DATA_AT), 1, ADDRESS)]),
    "pointer-to-itself": reply([record(pointer(ANSWERS_AT), 1, ADDRESS)]),
    "forward-pointer": reply([record(pointer(ANSWERS_AT + 4), 1, ADDRESS)]),
    "pointer-past-end": reply([record(pointer(12), 5, pointer(0x3FFF))]),
    "pointer-cut-by-end": reply([], count=1) + b"\xC0",
    "long-pointer-chain": reply([record(pointer(12), 5, pointer(12))]
                                + [record(pointer(CNAME_DATA_AT + 14 * i), 5, pointer(CNAME_DATA_AT + 14 * i))
                                   for i in range(20)]),
    "label-pointer-loop": reply([record(pointer(12), 5, b"\x03abc" + pointer(CNAME_DATA_AT))]),
    "label-63": reply([record(pointer(12), 5, name("x" * 63))]),
    "label-64": reply([record(pointer(12), 5, name("x" * 64))]),
    "name-127": reply([record(pointer(12), 5, name("x" * 63 + "." + "y" * 63))]),
    "name-128": reply([record(pointer(12), 5, name("x" * 63 + "." + "y" * 62 + ".z"))]),
    "a-length-5": reply([record(pointer(12), 1, ADDRESS + b"\x05")]),
    "a-length-3": reply([record(pointer(12), 1, ADDRESS[:3])]),
    "count-beyond-records": reply([record(pointer(12), 1, ADDRESS)], count=3),
    "wrong-identifier": reply([record(pointer(12), 1, ADDRESS)], ident=b"\x12\x34"),
    "name-error": reply([record(pointer(12), 1, ADDRESS)], flags=0x8183),
    "pointer-in-question": reply([record(pointer(12), 1, ADDRESS)], question=pointer(0) + b"\x00\x01\x00\x01"),
    "other-types": reply([record(pointer(12), 28, bytes(16)), record(pointer(12), 16, b"\x03txt"),
                          record(pointer(12), 1, ADDRESS)]),
    "empty": b"",
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for seed, data in SEEDS.items():
        (OUT / seed).write_bytes(data)


if __name__ == "__main__":
    main()
