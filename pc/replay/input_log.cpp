/*
 * Turns an input log into bytes and back. A log is a magic string, a header, and records that each
 * store their time as a step from the record before. The writers append to a string, and the
 * caller carries `last_moment` from one write_record() to the next, beginning at 0 as read() does.
 * read() takes the fields in the same order through a Reader that keeps its first failure, so a
 * change to either side's order, widths or limits has to be matched on the other.
 */
#include "pc/replay/input_log.h"

#include <cstring>
#include <limits>

namespace input_log {

namespace {

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. A
// 64-bit value takes ten bytes at most.
void put_varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(char(std::uint8_t(v) | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}
// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return std::int64_t(v >> 1) ^ -std::int64_t(v & 1); }
void put_string(std::string& out, const std::string& s) {
    put_varint(out, s.size());
    out += s;
}
void put_u64(std::string& out, std::uint64_t v) {
    // Lowest byte first by shifting, so the bytes are the same whatever the machine's byte order.
    for (int i = 0; i < 8; ++i) out.push_back(char(std::uint8_t(v >> (8 * i))));
}

// Reads from the bytes, every read checked; the first failure is kept.
class Reader {
public:
    // Holds a view, not a copy: the bytes have to outlive the Reader.
    explicit Reader(std::string_view b) : b_(b) {}
    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    bool done() const { return pos_ >= b_.size(); }
    std::size_t offset() const { return pos_; }
    bool fail(const std::string& why) {
        // Later failures are often only consequences of the first, so the first message stays.
        if (why_.empty()) why_ = why;
        return false;
    }
    std::uint8_t byte(const char* what) {
        if (pos_ >= b_.size()) return fail(std::string("truncated in ") + what), 0;
        return std::uint8_t(b_[pos_++]);
    }
    std::uint64_t varint(const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t c = byte(what);
            if (!ok()) return 0;
            // Nine bytes have filled 63 bits, so the tenth may add just one more: anything above 1
            // would overflow or run on to an eleventh byte.
            if (shift == 63 && c > 1) break;
            v |= std::uint64_t(c & 0x7F) << shift;
            if (!(c & 0x80)) return v;
        }
        fail(std::string("a number too large in ") + what);
        return 0;
    }
    // A value out of range is a failure, and reads as 0.
    std::uint64_t bounded(const char* what, std::uint64_t hi) {
        const std::uint64_t v = varint(what);
        if (ok() && v > hi) fail(std::string("the ") + what + " is out of range");
        return ok() ? v : 0;
    }
    std::int64_t signed_bounded(const char* what, std::int64_t lo, std::int64_t hi) {
        const std::int64_t v = unzigzag(varint(what));
        if (ok() && (v < lo || v > hi)) fail(std::string("the ") + what + " is out of range");
        return ok() ? v : 0;
    }
    std::string string(const char* what, std::size_t most) {
        const std::uint64_t n = bounded(what, most);
        if (!ok()) return {};
        // `pos_` never passes the end, so the subtraction cannot wrap, and the length is checked
        // before anything is copied.
        if (n > b_.size() - pos_) return fail(std::string("truncated in ") + what), std::string();
        std::string s(b_.substr(pos_, std::size_t(n)));
        pos_ += std::size_t(n);
        if (s.find('\0') != std::string::npos) fail(std::string("the ") + what + " holds a zero byte");
        return s;
    }
    std::uint64_t u64(const char* what) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(byte(what)) << (8 * i);
        return v;
    }

private:
    std::string_view b_;
    std::size_t pos_ = 0;
    std::string why_;
};

constexpr std::uint64_t MOMENT_IN_BYTE = 15;  // a record's first byte holds a moment step up to 14

}  // namespace

// `h` is the state to go on from: hashing two pieces in turn, passing the first result to the
// second call, gives the hash of the two joined.
std::uint64_t hash(const void* data, std::size_t n, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void write_header(std::string& out, const Header& h) {
    out += MAGIC;
    put_varint(out, h.format);
    put_string(out, h.program);
    put_string(out, h.version);
    // Three flags in one byte, as 1, 2 and 4; read() refuses a value above 7.
    out.push_back(char((h.real_clock ? 1 : 0) | (h.shown ? 2 : 0) | (h.mouse ? 4 : 0)));
    put_varint(out, zigzag(h.calendar));
    put_varint(out, zigzag(h.heap));
    put_varint(out, h.hold);
    put_varint(out, h.checkpoint_every);
}

void write_record(std::string& out, const Record& r, std::uint64_t& last_moment) {
    // Moments must not go back: the unsigned difference would wrap to a huge step.
    const std::uint64_t step = r.moment - last_moment;
    last_moment = r.moment;
    // The kind is in the low four bits, so it has to be below 16, and the step in the high four. A
    // step of 20 is stored as 15 there and a varint of 5 after; a step of exactly 15 is followed
    // by a 0.
    out.push_back(char(std::uint8_t(r.kind) | std::uint8_t((step < MOMENT_IN_BYTE ? step : MOMENT_IN_BYTE) << 4)));
    if (step >= MOMENT_IN_BYTE) put_varint(out, step - MOMENT_IN_BYTE);
    switch (r.kind) {
    // `a` has to be at least 1. The low bit carries `b`: a = 3, b = 1 is written as 5 and read
    // back as (5 >> 1) + 1 = 3 and 1.
    case Kind::RetraceAfter: put_varint(out, (r.a - 1) << 1 | (r.b & 1)); break;
    case Kind::Reading:
    case Kind::Pause: put_varint(out, r.a); break;
    case Kind::Calendar: put_varint(out, zigzag(r.x)); break;
    case Kind::Key:
    case Kind::Buttons:
        // One byte each, so only the low eight bits of `a` and `b` are kept.
        out.push_back(char(r.a));
        if (r.kind == Kind::Key) out.push_back(char(r.b));
        break;
    case Kind::Motion:
        put_varint(out, zigzag(r.x));
        put_varint(out, zigzag(r.y));
        break;
    case Kind::Place:
        put_varint(out, r.a);
        put_varint(out, r.b);
        break;
    case Kind::Picture:
        put_string(out, r.name);
        out.push_back(char(r.a));
        put_varint(out, r.b);
        put_u64(out, r.hash);
        break;
    case Kind::Checkpoint:
    case Kind::End:
        put_varint(out, r.a);
        put_u64(out, r.hash);
        break;
    default: break;  // the kind says all
    }
}

bool read(std::string_view bytes, Log& log, std::string& why) {
    log = Log();
    // substr() shortens itself to what is there, so an input shorter than the magic string, even
    // an empty one, simply fails to match.
    if (bytes.substr(0, MAGIC.size()) != MAGIC) {
        why = "not an input log (it does not begin as one)";
        return false;
    }
    Reader in(bytes.substr(MAGIC.size()));
    Header& h = log.header;
    h.format = unsigned(in.bounded("format", 1000));
    // Checked before the other fields are read, since another format may lay them out differently.
    if (in.ok() && h.format != FORMAT) {
        why = "a log of format " + std::to_string(h.format) + "; this tredici reads format " + std::to_string(FORMAT);
        return false;
    }
    h.program = in.string("program's name", 255);
    h.version = in.string("version", 255);
    const std::uint8_t flags = in.byte("header");
    if (in.ok() && flags > 7) in.fail("the header's flags are out of range");
    h.real_clock = flags & 1;
    h.shown = flags & 2;
    h.mouse = flags & 4;
    h.calendar = std::int32_t(in.signed_bounded("calendar", 0, std::numeric_limits<std::int32_t>::max()));
    h.heap = in.signed_bounded("heap size", -1, std::int64_t(1) << 40);
    h.hold = in.bounded("held frame", 1000000000000ull);
    h.checkpoint_every = in.bounded("checkpoint interval", 1000000);
    if (in.ok() && h.checkpoint_every == 0) in.fail("the checkpoint interval is out of range");

    std::uint64_t moment = 0, checkpoint = 0;
    std::int64_t calendar = h.calendar;
    // Each pass takes at least one byte or fails, so the loop ends on any input.
    while (in.ok() && !in.done()) {
        // Reached only when bytes remain, so an End record has to be the last one; the check after
        // the loop makes sure there is one.
        if (!log.records.empty() && log.records.back().kind == Kind::End) {
            in.fail("bytes after the end");
            break;
        }
        const std::uint8_t first = in.byte("a record");
        Record r;
        r.kind = Kind(first & 15);
        std::uint64_t step = first >> 4;
        if (step == MOMENT_IN_BYTE) step += in.bounded("moment", std::uint64_t(1) << 48);
        // Compared before adding, as the sum itself would wrap unnoticed. The record is then not
        // kept, because the Reader has failed.
        if (moment > std::numeric_limits<std::uint64_t>::max() - step) in.fail("the moments overflow");
        r.moment = moment += step;
        switch (r.kind) {
        case Kind::Retrace: r.a = 1, r.b = 1; break;
        case Kind::RetraceAfter: {
            const std::uint64_t v = in.bounded("retrace step", std::uint64_t(1) << 48);
            r.a = (v >> 1) + 1;
            r.b = v & 1;
            break;
        }
        case Kind::Reading: r.a = in.bounded("clock reading", std::uint64_t(1) << 56); break;
        case Kind::Pause: r.a = in.bounded("pause", std::uint64_t(1) << 40); break;
        case Kind::Calendar:
            // The limits move with the running value, which so stays between 0 and the largest
            // 32-bit number: from 100, a step may go down by 100 at most.
            r.x = in.signed_bounded("calendar step", -calendar, std::numeric_limits<std::int32_t>::max() - calendar);
            calendar += r.x;
            break;
        case Kind::Key:
            r.a = in.byte("key");
            r.b = in.byte("key");
            break;
        case Kind::Buttons: r.a = in.byte("buttons"); break;
        case Kind::Motion:
            r.x = in.signed_bounded("motion", -(std::int64_t(1) << 31), std::int64_t(1) << 31);
            r.y = in.signed_bounded("motion", -(std::int64_t(1) << 31), std::int64_t(1) << 31);
            break;
        case Kind::Place:
            r.a = in.bounded("pointer's place", 639);
            r.b = in.bounded("pointer's place", 199);
            break;
        case Kind::Picture:
            r.name = in.string("picture's name", 4096);
            r.a = in.byte("picture");
            if (in.ok() && r.a > 1) in.fail("a picture record is out of range");
            r.b = in.bounded("picture's size", std::uint64_t(1) << 48);
            r.hash = in.u64("picture's hash");
            break;
        case Kind::Checkpoint:
            r.a = in.bounded("checkpoint", std::uint64_t(1) << 48);
            // After a nonzero checkpoint the next has to be larger: 60 then 120 passes, 60 then 60
            // fails. The first may be any number in range, 0 included.
            if (in.ok() && r.a <= checkpoint && checkpoint != 0) in.fail("the checkpoints go back");
            checkpoint = r.a;
            r.hash = in.u64("checkpoint's hash");
            break;
        case Kind::End:
            r.a = in.bounded("end", Saved);
            r.hash = in.u64("end's hash");
            break;
        default: break;
        }
        // A failed read gives 0 rather than stopping, so a record counts only if all its fields
        // were read well.
        if (in.ok()) log.records.push_back(std::move(r));
    }
    if (in.ok() && (log.records.empty() || log.records.back().kind != Kind::End))
        in.fail("truncated: it has no end (the run that wrote it did not finish)");
    if (!in.ok()) {
        why = in.why();
        // The records read before the failure are dropped too, so the caller is not left with half
        // a log.
        log = Log();
        return false;
    }
    return true;
}

}  // namespace input_log
