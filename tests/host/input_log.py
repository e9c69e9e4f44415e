"""Reads and writes input logs as docs/REPLAY.md describes them, for tests
that plant a change in one."""
MAGIC = b"tredici input log\n"
KINDS = ["retrace", "retrace-after", "retrace-ended", "poll-wait", "no-sleep", "reading", "calendar", "key",
         "motion", "place", "buttons", "close", "pause", "picture", "checkpoint", "end"]


class Bytes:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def byte(self):
        self.pos += 1
        return self.data[self.pos - 1]

    def varint(self):
        v = shift = 0
        while True:
            c = self.byte()
            v |= (c & 0x7F) << shift
            shift += 7
            if not c & 0x80:
                return v

    def zigzag(self):
        v = self.varint()
        return (v >> 1) ^ -(v & 1)

    def string(self):
        n = self.varint()
        self.pos += n
        return self.data[self.pos - n:self.pos].decode()

    def u64(self):
        self.pos += 8
        return int.from_bytes(self.data[self.pos - 8:self.pos], "little")


def read(data):
    """(header bytes, [record dicts]): each record with its kind, moment,
    fields, and where its bytes are (start, end)."""
    assert data.startswith(MAGIC)
    b = Bytes(data, len(MAGIC))
    b.varint(), b.string(), b.string(), b.byte(), b.varint(), b.varint(), b.varint(), b.varint()
    header_end = b.pos
    records, moment = [], 0
    while b.pos < len(data):
        start = b.pos
        first = b.byte()
        kind, step = KINDS[first & 15], first >> 4
        if step == 15:
            step += b.varint()
        moment += step
        r = {"kind": kind, "moment": moment, "start": start}
        if kind == "retrace-after":
            v = b.varint()
            r["retraces"], r["during"] = (v >> 1) + 1, v & 1
        elif kind in ("reading", "pause"):
            r["value"] = b.varint()
        elif kind == "calendar":
            r["value"] = b.zigzag()
        elif kind == "key":
            r["scan"], r["char"] = b.byte(), b.byte()
        elif kind == "buttons":
            r["buttons"] = b.byte()
        elif kind == "motion":
            r["x"], r["y"] = b.zigzag(), b.zigzag()
        elif kind == "place":
            r["x"], r["y"] = b.varint(), b.varint()
        elif kind == "picture":
            r["name"], r["opened"], r["size"], r["hash"] = b.string(), b.byte(), b.varint(), b.u64()
        elif kind in ("checkpoint", "end"):
            r["value"], r["hash"] = b.varint(), b.u64()
        r["end"] = b.pos
        records.append(r)
    return data[:header_end], records
