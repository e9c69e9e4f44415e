#include "pc/display/terminal/terminal_keys.h"

#include "pc/display/terminal/terminfo.h"
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t F11_SCAN = 0x85;  // F12 (0x86) is the PC's screenshot key here

TerminalKey function_key(int n) {  // 1-based
    TerminalKey k;
    if (n == 12) {
        k.screenshot = true;
        return k;
    }
    k.key = PcKey{n == 11 ? F11_SCAN : std::uint8_t(pc_keys::F1_SCAN + n - 1), 0};
    return k;
}

TerminalKey plain(PcKey p) {
    TerminalKey k;
    k.key = p;
    return k;
}

// kitty's keyboard protocol: CSI code ; modifiers u, the code a key's own
// (its character, or one of the protocol's numbers for Esc, Enter, the
// keypad), the modifiers 1 + Shift 1, Alt 2, Ctrl 4.
bool kitty_key(int code, int modifiers, TerminalKey& out) {
    const int held = modifiers > 0 ? modifiers - 1 : 0;
    const bool alt = held & 2, ctrl = held & 4;
    // clang-format off
    static const PcKey keypad[] = {
        {0x52, '0'}, {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x4B, '4'}, {0x4C, '5'}, {0x4D, '6'},
        {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x53, '.'}, {0x35, '/'}, {0x37, '*'}, {0x4A, '-'},
        {0x4E, '+'}, {0x1C, 13},  {0x0D, '='}, {0x53, ','}, pc_keys::LEFT, pc_keys::RIGHT, pc_keys::UP,
        pc_keys::DOWN, pc_keys::PAGE_UP, pc_keys::PAGE_DOWN, pc_keys::HOME, pc_keys::END, pc_keys::INSERT,
        pc_keys::DELETE, {0x4C, 0},
    };
    // clang-format on
    if (code >= 57399 && code < 57399 + int(sizeof keypad / sizeof keypad[0])) {
        out = plain(keypad[code - 57399]);
        return true;
    }
    if (code == 57362) {  // Pause
        out.pause = true;
        return true;
    }
    if (code >= 128 && code < 57344) {  // a character beyond ASCII (57344 on: the protocol's own keys)
        auto k = pc_key_for_character(char32_t(code));
        if (!k) return false;
        out = plain(alt ? with_alt(*k) : *k);
        return true;
    }
    if (code <= 0 || code >= 127) return false;
    unsigned char c = static_cast<unsigned char>(code);
    if (ctrl && c >= 'a' && c <= 'z') {
        if (c == 'c' && !alt) {
            out.interrupt = true;  // Ctrl+C, sent as a key: as if typed
            return true;
        }
        if (c == 'z' && !alt) {
            out.suspend = true;
            return true;
        }
        if (c == 's' && !alt) {
            out.pause = true;
            return true;
        }
        c = static_cast<unsigned char>(c & 0x1F);
    }
    auto k = pc_key_for_char(c);
    if (!k) return false;
    if (ctrl && code >= 'a' && code <= 'z') k->scan = pc_key_for_char(static_cast<unsigned char>(code))->scan;
    out = plain(alt ? PcKey{k->scan, 0} : *k);  // Alt: the key without a character, as the BIOS gives it
    return true;
}

// CSI ... final: the parameters' first number and the final byte.
bool csi_key(int number, char final, TerminalKey& out) {
    // clang-format off
    switch (final) {
    case 'A': out = plain(pc_keys::UP); return true;
    case 'B': out = plain(pc_keys::DOWN); return true;
    case 'C': out = plain(pc_keys::RIGHT); return true;
    case 'D': out = plain(pc_keys::LEFT); return true;
    case 'H': out = plain(pc_keys::HOME); return true;
    case 'F': out = plain(pc_keys::END); return true;
    case 'P': case 'Q': case 'R': case 'S': out = function_key(1 + final - 'P'); return true;
    case 'Z': out = plain(PcKey{0x0F, 0}); return true;  // Shift+Tab
    case '~':
        switch (number) {
        case 1: case 7: out = plain(pc_keys::HOME); return true;
        case 4: case 8: out = plain(pc_keys::END); return true;
        case 2: out = plain(pc_keys::INSERT); return true;
        case 3: out = plain(pc_keys::DELETE); return true;
        case 5: out = plain(pc_keys::PAGE_UP); return true;
        case 6: out = plain(pc_keys::PAGE_DOWN); return true;
        case 11: case 12: case 13: case 14: case 15: out = function_key(number - 10); return true;
        case 17: case 18: case 19: case 20: case 21: out = function_key(number - 11); return true;
        case 23: case 24: out = function_key(number - 12); return true;
        default: return false;
        }
    default: return false;
    }
    // clang-format on
}

// SS3 final: cursor keys, F1-F4 and the keypad in application mode.
bool ss3_key(char final, TerminalKey& out) {
    if (final >= 'p' && final <= 'y') {  // keypad 0-9
        static const std::uint8_t scan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        out = plain(PcKey{scan[final - 'p'], std::uint8_t('0' + final - 'p')});
        return true;
    }
    if (final == 'M') {
        out = plain(PcKey{0x1C, 13});
        return true;
    }
    if (final == 'j') {
        out = plain(PcKey{0x37, '*'});
        return true;
    }
    if (final == 'k') {
        out = plain(PcKey{0x4E, '+'});
        return true;
    }
    if (final == 'm') {
        out = plain(PcKey{0x4A, '-'});
        return true;
    }
    if (final == 'n') {
        out = plain(PcKey{0x53, '.'});
        return true;
    }
    if (final == 'o') {
        out = plain(PcKey{0x35, '/'});
        return true;
    }
    return csi_key(0, final, out);
}

}  // namespace

bool terminfo_key(const std::string& name, TerminalKey& out) {
    struct Cap {
        const char* name;
        PcKey key;
    };
    // clang-format off
    static const Cap caps[] = {
        {"kcuu1", pc_keys::UP},       {"kcud1", pc_keys::DOWN},      {"kcub1", pc_keys::LEFT},
        {"kcuf1", pc_keys::RIGHT},    {"khome", pc_keys::HOME},      {"kend", pc_keys::END},
        {"kich1", pc_keys::INSERT},   {"kdch1", pc_keys::DELETE},    {"kpp", pc_keys::PAGE_UP},
        {"knp", pc_keys::PAGE_DOWN},  {"kbs", PcKey{0x0E, 8}},       {"kent", PcKey{0x1C, 13}},
        {"kcbt", PcKey{0x0F, 0}},     {"kb2", PcKey{0x4C, '5'}},
    };
    // clang-format on
    for (const Cap& c : caps)
        if (name == c.name) {
            out = plain(c.key);
            return true;
        }
    if (name.size() >= 3 && name.rfind("kf", 0) == 0) {
        int n = std::atoi(name.c_str() + 2);
        if (n >= 1 && n <= 12) {
            out = function_key(n);
            return true;
        }
    }
    return false;
}

void TerminalKeys::add(const std::string& sequence, const std::string& name) {
    TerminalKey k;
    if (sequence.size() < 2 || sequence[0] != 27 || !terminfo_key(name, k)) return;
    known_.push_back({sequence, k});
}

void TerminalKeys::load_terminfo() {
    for (const char* name : {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp",
                             "knp",   "kbs",   "kent",  "kcbt",  "kb2",   "kf1",  "kf2",   "kf3",   "kf4",
                             "kf5",   "kf6",   "kf7",   "kf8",   "kf9",   "kf10", "kf11",  "kf12"}) {
        if (const char* s = terminfo_string(name)) add(s, name);
    }
}

void TerminalKeys::expect_answers(std::uint64_t now_ms) {
    owed_ = true;
    owed_since_ = last_byte_ = now_ms;
}

void TerminalKeys::feed(const unsigned char* bytes, std::size_t n, std::uint64_t now_ms) {
    if (n == 0) return;
    last_byte_ = now_ms;
    if (pending_.empty()) pending_since_ = now_ms;
    pending_.append(reinterpret_cast<const char*>(bytes), n);
}

std::vector<TerminalKey> TerminalKeys::take(std::uint64_t now_ms, bool final) {
    std::vector<TerminalKey> out;
    std::size_t i = 0;
    const std::size_t n = pending_.size();
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(pending_[at]); };
    if (owed_ && (now_ms - last_byte_ >= STRING_WAIT_MS || now_ms - owed_since_ >= ANSWER_MAX_MS)) owed_ = false;
    // Whether a sequence begun may still grow: always while answers are
    // owed, else for `wait` since its first byte came.
    auto may_grow = [&](std::uint64_t wait) { return !final && (owed_ || now_ms - pending_since_ < wait); };
    while (i < n) {
        unsigned char c = byte(i);
        if (c != 27) {
            // The terminal sends no signals for these (its ISIG is off): they
            // are the keys that would have sent them.
            if (c == 0x03) out.push_back(TerminalKey{{0, 0}, false, true, false});
            else if (c == 0x1A) out.push_back(TerminalKey{{0, 0}, false, false, true});
            else if (c == 0x13) out.push_back(TerminalKey{{0, 0}, false, false, false, true});  // Ctrl+S
            else if (c < 0x80) {
                if (auto k = pc_key_for_char(c)) out.push_back(plain(*k));
            } else {
                // A character beyond ASCII, whole; or a byte that starts
                // none: a terminal's eight-bit Alt (Alt sets the top bit).
                char32_t ch = 0;
                const std::size_t len = utf8_at(pending_, i, ch);
                if (len == 0 && !final && now_ms - pending_since_ < 4 * ESC_WAIT_MS) break;  // the rest is on its way
                if (len == 0 || len == NOT_UTF8) {
                    if (auto k = pc_key_for_char(c & 0x7F)) out.push_back(plain(PcKey{k->scan, 0}));
                    ++i;
                    continue;
                }
                if (auto k = pc_key_for_character(ch)) out.push_back(plain(*k));
                i += len;
                continue;
            }
            ++i;
            continue;
        }
        // The terminal's own strings first, the longest that matches.
        std::size_t best = 0;
        TerminalKey best_key;
        bool could_grow = false;
        for (const Known& k : known_) {
            std::size_t len = k.sequence.size();
            if (n - i >= len) {
                if (len > best && pending_.compare(i, len, k.sequence) == 0) {
                    best = len;
                    best_key = k.key;
                }
            } else if (k.sequence.compare(0, n - i, pending_, i, n - i) == 0) {
                could_grow = true;
            }
        }
        if (best > 0 && !(could_grow && may_grow(ESC_WAIT_MS))) {
            out.push_back(best_key);
            i += best;
            continue;
        }
        if (i + 1 >= n) {
            // Esc alone, so far: a key only once nothing has followed for a moment.
            if (may_grow(ESC_WAIT_MS)) break;
            out.push_back(plain(pc_keys::ESC));
            ++i;
            continue;
        }
        unsigned char kind = byte(i + 1);
        if (kind == '_' && i + 2 >= n && may_grow(4 * ESC_WAIT_MS)) break;  // Alt+_, or an answer
        if (kind == '_' && i + 2 < n && byte(i + 2) == 'G') {
            // kitty's graphics answer, ESC _ G ... ESC \: eaten whole, never a key.
            const std::size_t st = pending_.find("\x1b\\", i + 2);
            if (st != std::string::npos) {
                i = st + 2;
                continue;
            }
            if (may_grow(STRING_WAIT_MS) && n - i < STRING_MAX) break;
            i = n;  // never ended: dropped
            break;
        }
        // A status string's answer, ESC P 1 $ r ... ESC \ (or 0 $ r): eaten
        // whole, never a key; ESC P alone or with anything else is Alt+P.
        if (kind == 'P' && i + 3 >= n && may_grow(4 * ESC_WAIT_MS) &&
            (i + 2 >= n || byte(i + 2) == '0' || byte(i + 2) == '1'))
            break;
        if (kind == 'P' && i + 3 < n && (byte(i + 2) == '0' || byte(i + 2) == '1') && byte(i + 3) == '$') {
            const std::size_t st = pending_.find("\x1b\\", i + 2);
            if (st != std::string::npos) {
                i = st + 2;
                continue;
            }
            if (may_grow(STRING_WAIT_MS) && n - i < STRING_MAX) break;
            i = n;  // never ended: dropped
            break;
        }
        if (kind == '[') {
            // CSI: parameters, intermediates, one final byte; consumed whole.
            std::size_t j = i + 2;
            // A private marker first (CSI ? ... c, CSI ? ... u): a report, not a key.
            const bool report = j < n && byte(j) >= 0x3C && byte(j) <= 0x3F;
            int number = 0, modifiers = 0, field = 0;  // field: 0 the key, 1 its modifiers
            bool sub = false;                          // after ':' within a field
            while (j < n && byte(j) >= 0x30 && byte(j) <= 0x3F) {
                unsigned char b = byte(j);
                if (b == ';') {
                    ++field;
                    sub = false;
                } else if (b == ':') {
                    sub = true;
                } else if (b >= '0' && b <= '9' && !sub) {
                    int& v = field == 0 ? number : modifiers;
                    if (field < 2 && v < 1000000) v = v * 10 + (b - '0');
                }
                ++j;
            }
            while (j < n && byte(j) >= 0x20 && byte(j) <= 0x2F) ++j;
            if (j >= n) {
                if (may_grow(4 * ESC_WAIT_MS) && n - i < STRING_MAX) break;  // the rest is on its way
                i = n;                                                       // never completed: dropped
                break;
            }
            TerminalKey k;
            char final_byte = char(byte(j));
            if (report && final_byte == 'c') owed_ = false;  // the device attributes: the last answer
            if (!report && (final_byte == 'u' ? kitty_key(number, modifiers, k)
                                              : byte(j) >= 0x40 && byte(j) <= 0x7E && csi_key(number, final_byte, k)))
                out.push_back(k);
            i = j + 1;
            continue;
        }
        if (kind == 'O') {
            if (i + 2 >= n) {
                if (may_grow(4 * ESC_WAIT_MS)) break;
                i = n;
                break;
            }
            TerminalKey k;
            if (ss3_key(char(byte(i + 2)), k)) out.push_back(k);
            i += 3;
            continue;
        }
        if (kind == 27) {  // Esc, then whatever the next Esc starts
            out.push_back(plain(pc_keys::ESC));
            ++i;
            continue;
        }
        // Esc before a key: Alt and that key, as the BIOS gives it (no character).
        if (kind >= 0x80) {
            char32_t ch = 0;
            const std::size_t len = utf8_at(pending_, i + 1, ch);
            if (len == 0 && may_grow(4 * ESC_WAIT_MS)) break;
            if (len == 0 || len == NOT_UTF8) {
                i += 2;  // not a character: dropped whole
                continue;
            }
            if (auto k = pc_key_for_character(ch)) out.push_back(plain(with_alt(*k)));
            i += 1 + len;
            continue;
        }
        if (auto k = pc_key_for_char(kind)) out.push_back(plain(PcKey{k->scan, 0}));
        i += 2;
    }
    pending_.erase(0, std::min(i, pending_.size()));
    if (!pending_.empty() && i > 0) pending_since_ = now_ms;
    return out;
}
