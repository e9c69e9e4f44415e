// A terminal's input as PC keys. The terminal's own key strings come from
// terminfo (valid once keypad_xmit has been sent); the common CSI and SS3
// forms, with their modifiers, are known as well, and kitty's keyboard
// protocol (where the terminal has it, Esc is then a key at once); Esc before
// a key is Alt.
// Every sequence is consumed whole, known or not, and a lone Esc counts only
// when nothing has followed it for a moment, so no part of a key is ever
// taken for keys of its own or left behind. The terminal's answers to what
// the host asks (kitty's graphics replies, private CSI reports) are never
// keys, however late they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/display/keys.h"

struct TerminalKey {
    PcKey key{0, 0};
    bool screenshot = false;  // F12: the PC's own key, as in the window
    bool interrupt = false;   // Ctrl+C, which the terminal sends as a key (no signal)
    bool suspend = false;     // Ctrl+Z, likewise: the job is to stop as the shell would stop it
    bool pause = false;       // Pause (where the terminal sends it) or Ctrl+S: the PC's own, as in the window
};

class TerminalKeys {
public:
    // The key strings of the terminal named by TERM (none when it is unknown).
    void load_terminfo();
    // A key string of this terminal, for tests: `name` is a terminfo capability (kf1, kcuu1, ...).
    void add(const std::string& sequence, const std::string& name);

    void feed(const unsigned char* bytes, std::size_t n, std::uint64_t now_ms);
    // The keys complete by `now_ms`. With `final`, whatever is left counts as
    // it stands (a lone Esc as Esc) or is dropped.
    std::vector<TerminalKey> take(std::uint64_t now_ms, bool final = false);
    bool idle() const { return pending_.empty(); }
    // The host has asked the terminal what it can do and the answers are not
    // all in (the device attributes, answered last, have not come). Until
    // they come, a sequence begun is held until it is whole, however slowly
    // it arrives: an answer in pieces is still an answer, never keys. The
    // hold ends when the terminal has sent nothing for STRING_WAIT_MS, or
    // ANSWER_MAX_MS after it began (a terminal that never ends its answer).
    void expect_answers(std::uint64_t now_ms);
    bool answers_owed() const { return owed_; }

    static constexpr std::uint64_t ESC_WAIT_MS = 40;
    // An answer string (ESC _ ... ESC \) still open after this long, or this
    // long in bytes, is dropped whole.
    static constexpr std::uint64_t STRING_WAIT_MS = 2000;
    static constexpr std::size_t STRING_MAX = 1 << 16;
    static constexpr std::uint64_t ANSWER_MAX_MS = 30000;

private:
    struct Known {
        std::string sequence;
        TerminalKey key;
    };
    std::vector<Known> known_;
    std::string pending_;
    std::uint64_t pending_since_ = 0;
    bool owed_ = false;
    std::uint64_t owed_since_ = 0, last_byte_ = 0;
};

// The PC key that a terminfo key capability stands for (kf1 ... kf12, kcuu1, ...).
bool terminfo_key(const std::string& name, TerminalKey& out);
