// The terminal host: the picture as real pixels where the terminal has them
// (kitty's graphics, sixels), else as Unicode quadrants, sextants or half
// blocks, at 4:3 and following the terminal's size; keys read raw, without
// echo or signals. The terminal is put back however the process ends:
// normally, on a signal (in order, by the machine), at once on a second
// signal or a crash (pc/ending), and on Ctrl+Z until fg. Messages and
// stderr written while the picture is up are held back and shown (a status
// line, then in full) when it comes down.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "pc/ending.h"
#include "pc/display/display_makers.h"
#include "pc/display/keys.h"
#include "pc/record/screenshots.h"
#include "pc/display/terminal/terminal_cells.h"
#include "pc/display/terminal/terminal_colours.h"
#include "pc/display/terminal/terminal_keys.h"
#include "pc/display/terminal/terminal_picture.h"
#include "pc/display/terminal/terminal_state.h"
#include "pc/display/terminal/terminfo.h"
#include "pc/display/frame_rgb.h"
#include "pc/display/layout.h"
#include "pc/display/mailbox.h"
#include "pc/timing.h"

namespace {

using namespace terminal_state;

class TerminalHost : public pc_host::Display {
public:
    explicit TerminalHost(TerminalOptions o) : o_(std::move(o)) {}

    bool open(std::string& why) {
        keys_.load_terminfo();
        if (const char* x = terminfo_string("smkx")) keypad_xmit_ = x;
        if (const char* l = terminfo_string("rmkx"); l && std::strlen(l) < sizeof g_keypad_local) {
            std::strcpy(g_keypad_local, l);
            g_keypad_local_length = std::strlen(l);
        }
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
            why = "standard input is not a terminal";
            return false;
        }
        // The way back is armed before anything changes: a signal or a
        // crash from here on restores the terminal.
        ending::on_immediate_end(restore_terminal);
        g_raw = 1;
        if (!set_raw()) {
            g_raw = 0;
            why = "cannot set the terminal to raw input";
            return false;
        }
        choose_mode();  // the terminal answers in raw mode, unechoed
        depth_ = o_.colours == TerminalColours::TrueColour ? ColourDepth::True
                 : o_.colours == TerminalColours::C256     ? ColourDepth::C256
                 : o_.colours == TerminalColours::C16      ? ColourDepth::C16
                                                           : detect_colour_depth(direct_colour_);
        // The first Ctrl+C typed here is a key; a second ends the process.
        ending::take_typed_interrupts(true);
        ::signal(SIGWINCH, on_resize);
        // Ctrl+Z stops the program as the shell would, unless whoever
        // started it asked that it never stop.
        struct sigaction old {};
        if (::sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::signal(SIGTSTP, on_stop_signal);
            may_stop_ = true;
        }
        ::signal(SIGCONT, on_continue);
        return true;
    }

    // No line editing, no echo, no signals from keys (Ctrl+C, Ctrl+Z and
    // Ctrl+\ come as bytes: an answer's byte can never raise a signal).
    static bool set_raw() {
        struct termios raw = g_saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG);
        raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        return ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }

    // Real pixels where the terminal has them (asked, not guessed from
    // TERM), else what the setting names; quadrants when nothing else: they
    // come closer to the picture than half blocks, and unlike sextants every
    // monospace font has them.
    void choose_mode() {
        TerminalMode asked = o_.mode;
        mode_ = asked == TerminalMode::Auto ? TerminalMode::Quadrants : asked;
        TerminalAbilities a = query_terminal(STDIN_FILENO, STDOUT_FILENO, 300);
        // What came while asking goes to the keys, which eat the answers;
        // answers still owed are held whole when they come, however late.
        const std::uint64_t now = now_ms();
        keys_.feed(reinterpret_cast<const unsigned char*>(a.read.data()), a.read.size(), now);
        if (!a.answered) keys_.expect_answers(now);
        kitty_keys_ = a.kitty_keys;
        direct_colour_ = a.direct_colour;
        kitty_edits_ = a.kitty_edits;
        if (a.cell_w > 0) {
            // Its cells' size as the terminal tells it, where the kernel's
            // window size has none: every layout keeps the picture's shape by it.
            told_cell_w_ = a.cell_w;
            told_cell_h_ = a.cell_h;
            cell_w_ = a.cell_w;
            cell_h_ = a.cell_h;
        }
        if (asked == TerminalMode::Auto || asked == TerminalMode::Pixels) {
            protocol_ = a.protocol;
            sixel_registers_ = a.sixel_registers;
            if (protocol_ == PixelProtocol::Sixels && !sixels_available(sixel_registers_))
                protocol_ = PixelProtocol::None;
            if (protocol_ != PixelProtocol::None) mode_ = TerminalMode::Pixels;
            else if (asked == TerminalMode::Pixels)  // asked for: try sixels, else the best text
                protocol_ = sixels_available(sixel_registers_) ? PixelProtocol::Sixels : PixelProtocol::None;
            if (mode_ == TerminalMode::Pixels && protocol_ == PixelProtocol::None) mode_ = TerminalMode::Quadrants;
        }
        if (protocol_ == PixelProtocol::Kitty && mode_ == TerminalMode::Pixels) {
            const char* r = TerminalPicture::remove_sequence(protocol_);
            std::strcpy(g_remove_picture, r);
            g_remove_picture_length = std::strlen(r);
        }
    }

    // The picture's own screen, with the keys as the host reads them.
    void enter_screen() {
        g_ending_output = 0;
        output_without_blocking(true);
        write_all(STDOUT_FILENO, "\x1b[?1049h\x1b[?25l\x1b[2J", 18);
        // Keys as terminfo describes them (application cursor and keypad),
        // or as kitty's keyboard protocol tells them apart (Esc at once,
        // Alt and Ctrl unmistakable), on this screen only.
        write_all(STDOUT_FILENO, keypad_xmit_.data(), keypad_xmit_.size());
        write_all(STDOUT_FILENO, ENTER_ALT, sizeof ENTER_ALT - 1);
        if (kitty_keys_) {
            write_all(STDOUT_FILENO, "\x1b[>1u", 6);
            g_kitty_keys = 1;
        }
        g_picture = 1;
        g_resized = 1;  // everything drawn anew
    }

    // Stopped (Ctrl+Z, or SIGTSTP): the terminal as the shell wants it,
    // then the stop; continued: raw again, the picture whole again.
    void stop_here() {
        g_stop_asked = 0;
        const bool picture = g_picture;
        g_ending_output = 1;
        stop_writer();
        restore_screen();
        restore_input();
        ::signal(SIGTSTP, SIG_DFL);
        ::raise(SIGTSTP);
        ::signal(SIGTSTP, on_stop_signal);
        set_up_again(picture);
    }

    void set_up_again(bool picture) {
        g_continued = 0;
        g_terminal_gone = 0;
        g_raw = 1;
        set_raw();
        if (!picture) return;
        enter_screen();
        start_writer();
        drawn_any_ = false;  // the next picture is drawn, whole
    }

    void mode_changed(int mode) override {
        if (mode == 0x13 && !g_picture) {
            hold_stderr();
            enter_screen();
            if (mode_ == TerminalMode::Pixels && !picture_)
                picture_ = std::make_unique<TerminalPicture>(protocol_, kitty_edits_, sixel_registers_);
            if (mode_ != TerminalMode::Pixels && !cells_)
                cells_ = std::make_unique<TerminalCells>(mode_ == TerminalMode::Sextants    ? CellShape::Sextants
                                                         : mode_ == TerminalMode::Quadrants ? CellShape::Quadrants
                                                                                            : CellShape::HalfBlocks,
                                                         depth_);
            start_writer();
        } else if (mode != 0x13 && g_picture) {
            g_ending_output = 1;
            stop_writer();
            restore_screen();
            release_stderr();
            flush_messages();
        }
    }

    void present(const Frame& f) override {
        if (!g_picture || f.mode != 0x13) return;
        if (shot_wanted_) {  // F12: this picture, the one on the screen now
            shot_wanted_ = false;
            screenshot(f);
        }
        // A picture the same as the one drawn last is not drawn again.
        if (drawn_any_ && !g_resized && f.version == posted_version_) return;
        // The picture's one copy, into the mailbox's buffer.
        Posted& p = mailbox_.next();
        p.frame = f;
        p.status = status_text();
        posted_version_ = f.version;
        // About 35 pictures a second are plenty for a terminal, and half the
        // bytes. One that comes sooner waits: it is drawn when its time
        // comes, if no newer one has replaced it, so the picture a program
        // holds, or shows while it waits for a key, is always the last one.
        if (drawn_any_ && f.dot - last_dot_ < pc_timing::DOTS_PER_SECOND / 36 && !g_resized) {
            waiting_ = true;
            return;
        }
        post(f.dot);
    }

    void post(std::uint64_t dot) {
        waiting_ = false;
        last_dot_ = dot;
        last_post_ = std::chrono::steady_clock::now();
        drawn_any_ = true;
        mailbox_.post();
    }

    // A picture that waits is posted once its time has come by the clock on
    // the wall too (the PC's own time stands still while a program holds).
    void post_waiting() {
        if (waiting_ && std::chrono::steady_clock::now() - last_post_ >= std::chrono::milliseconds(1000 / 36))
            post(mailbox_.next().frame.dot);
    }

    pc_host::DisplayInput pump(const pc_host::PointerState&) override {
        pumped_ = true;
        pc_host::DisplayInput in;
        if (g_stop_asked && may_stop_) stop_here();
        if (g_continued) set_up_again(g_picture);  // stopped from outside (SIGSTOP), then continued
        if (ending::typed_interrupts()) {
            // The first Ctrl+C is the key a PC's keyboard gives for it
            // (character 03h, scan code 2Eh): the program decides, as DOS
            // programs did; a second one ends the process.
            ending::consume_typed_interrupt();
            in.keys.push_back(PcKey{0x2E, 0x03});
        }
        read_keys(in.keys, false);
        if (g_picture) post_waiting();
        return in;
    }

    bool paused() const override { return user_paused_; }

    void recording_failed() override {
        failure_ = "tredici: the recording failed (the reason is printed at the end)";
        drawn_any_ = false;  // the status line at the next picture
    }

    void text(std::string_view s) override {
        if (!g_picture) {
            write_all(STDOUT_FILENO, s.data(), s.size());
            return;
        }
        messages_.append(s);
        drawn_any_ = false;  // show the status line at the next picture
    }

    void finish(const std::vector<PcKey>& unread) override {
        // What the terminal still has of the last key, and anything typed
        // after it, is read now: only whole printable keys go back to the shell.
        std::vector<PcKey> keys = unread;
        if (pumped_) {
            for (int waited = 0; waited < 4 && !keys_.idle(); ++waited) {
                ::usleep(TerminalKeys::ESC_WAIT_MS * 250);
                read_keys(keys, false);
            }
            read_keys(keys, true);
        }
        g_ending_output = 1;  // a terminal that takes nothing now is given up
        stop_writer();
        restore_screen();
        // Pushed back while echo is still off: the shell echoes them once,
        // on its command line, as if typed after its prompt.
        if (pumped_) leave_keys_for_the_shell(keys);
        restore_input();
        restore_stderr();
        flush_messages();
        if (o_.stats)
            std::fprintf(stderr, "tredici: terminal: %s, %llu pictures drawn, %llu dropped (the terminal was busy)\n",
                         shown_as().c_str(), static_cast<unsigned long long>(drawn_.load()),
                         static_cast<unsigned long long>(mailbox_.dropped()));
    }

    ~TerminalHost() override {
        stop_writer();
        restore_terminal();
    }

private:
    // Pause (or Ctrl+S): the PC stops until it comes again; the bottom line
    // says so at once, drawn by the writer, since no picture comes meanwhile.
    void toggle_pause() {
        user_paused_ = !user_paused_;
        {
            std::lock_guard<std::mutex> lock(status_mutex_);
            new_status_ = status_text();
            status_changed_ = true;
        }
        mailbox_.wake();
    }

    // How the picture was shown, for --stats.
    std::string shown_as() const {
        if (mode_ == TerminalMode::Pixels) return protocol_ == PixelProtocol::Kitty ? "kitty's pictures" : "sixels";
        const char* cells = mode_ == TerminalMode::Sextants    ? "sextants"
                            : mode_ == TerminalMode::Quadrants ? "quadrants"
                                                               : "half blocks";
        const char* colours = depth_ == ColourDepth::True   ? "24-bit colour"
                              : depth_ == ColourDepth::C256 ? "256 colours"
                                                            : "16 colours";
        return std::string(cells) + " in " + colours;
    }

    void hold_stderr() {
        std::fflush(stderr);
        FILE* held = std::tmpfile();
        if (!held) return;
        g_stderr_held = ::dup(fileno(held));
        std::fclose(held);
        g_stderr_saved = ::dup(STDERR_FILENO);
        if (g_stderr_held >= 0 && g_stderr_saved >= 0) ::dup2(g_stderr_held, STDERR_FILENO);
    }

    void release_stderr() {
        std::fflush(stderr);
        restore_stderr();
    }

    void flush_messages() {
        if (messages_.empty()) return;
        if (messages_.back() != '\n') messages_ += '\n';
        write_all(STDOUT_FILENO, messages_.data(), messages_.size());
        messages_.clear();
    }

    // Keys typed at the end stay for the shell, where the terminal lets a
    // program push them back; only printable characters, nothing that runs.
    void leave_keys_for_the_shell(const std::vector<PcKey>& keys) {
        for (PcKey k : keys) {
            if (k.ch < 32 || k.ch >= 127) continue;  // a whole printable key, never a piece of one
            char ch = char(k.ch);
            if (::ioctl(STDIN_FILENO, TIOCSTI, &ch) != 0) break;
        }
    }

    void read_keys(std::vector<PcKey>& out, bool final) {
        unsigned char buf[256];
        ssize_t n;
        std::uint64_t now = now_ms();
        while ((n = ::read(STDIN_FILENO, buf, sizeof buf)) > 0) keys_.feed(buf, std::size_t(n), now);
        for (const TerminalKey& k : keys_.take(now, final)) {
            if (k.screenshot) shot_wanted_ = true;
            else if (k.interrupt) ending::note_typed_interrupt();
            else if (k.suspend) g_stop_asked = may_stop_;
            else if (k.pause) toggle_pause();
            else if (!user_paused_) out.push_back(k.key);  // a paused PC takes no keys
        }
    }

    static std::uint64_t now_ms() {
        return std::uint64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    void screenshot(const Frame& f) {
        std::string error, name;
        if (save_screenshot(o_.shots, o_.title, f, false, name, error)) text("tredici: screenshot " + name + "\n");
        else text("tredici: could not write the screenshot: " + error + "\n");
    }

    void draw(const Frame& f, const std::string& status) {
        if (g_resized) {
            g_resized = 0;
            struct winsize ws {};
            if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 1) {
                cols_ = ws.ws_col;
                rows_ = ws.ws_row;
                // Cells of a believable size only, as the terminal's own answer is held to.
                const int w = ws.ws_xpixel / ws.ws_col, h = ws.ws_ypixel / ws.ws_row;
                if (w > 0 && h > 0 && w < MAX_CELL && h < MAX_CELL) {
                    cell_w_ = w;
                    cell_h_ = h;
                } else if (told_cell_w_ > 0) {
                    cell_w_ = told_cell_w_;
                    cell_h_ = told_cell_h_;
                }
            }
            TerminalGrid g = terminal_grid(cols_, rows_, cell_w_, cell_h_, o_.square);
            cols_ = g.cols;
            rows_ = g.rows;
            pw_ = g.pw;
            ph_ = g.ph;
            left_ = g.left;
            top_ = g.top;
            if (picture_) picture_->forget();
            if (cells_) cells_->forget();
            out_ = "\x1b[0m\x1b[2J";
        }
        rgb_.resize(std::size_t(Frame::W) * Frame::H);
        frame_to_rgb(f, rgb_.data(), Frame::W, PixelFormat::Rgb);
        if (picture_) {
            draw_pixels(f, status);
            return;
        }
        cells_->draw(rgb_.data(), left_, top_, pw_, ph_ / 2, out_);
        status_line(status);
        write_all(STDOUT_FILENO, out_.data(), out_.size());
        out_.clear();
    }

    // Pictures are drawn and written by a thread of their own, so that a
    // slow terminal (or link) never holds up the PC: a picture that comes
    // while the one before is still being written replaces any that waits.
    void start_writer() {
        if (writer_.joinable()) return;
        mailbox_.start();
        writer_ = std::thread([this] { write_pictures(); });
    }

    void stop_writer() {
        if (!writer_.joinable()) return;
        mailbox_.stop();
        writer_.join();
    }

    void write_pictures() {
        while (true) {
            const bool taken = mailbox_.take(shown_, std::chrono::seconds(1));
            std::string status;
            bool changed = false;
            {
                std::lock_guard<std::mutex> lock(status_mutex_);
                std::swap(changed, status_changed_);
                status = new_status_;
            }
            if (taken) {
                draw(shown_->frame, changed ? status : shown_->status);
                ++drawn_;
            } else if (changed && drawn_ > 0) {
                status_line(status);  // the bottom line alone
                write_all(STDOUT_FILENO, out_.data(), out_.size());
                out_.clear();
            }
            if (!taken && mailbox_.stopping()) return;  // stopping, and nothing waits
        }
    }

    // The last line of the messages held back, printable characters only;
    // a failed recording before all.
    std::string status_text() const {
        if (user_paused_) return "tredici: paused (Pause or Ctrl+S goes on)";
        if (!failure_.empty()) return failure_;
        std::string line;
        std::size_t end = messages_.find_last_not_of('\n');
        if (end != std::string::npos) {
            std::size_t start = messages_.find_last_of('\n', end);
            start = start == std::string::npos ? 0 : start + 1;
            for (char c : messages_.substr(start, end - start + 1))
                if (c >= 32 && c < 127) line += c;
        }
        return line;
    }

    // Real pixels, centred at 4:3.
    void draw_pixels(const Frame& f, const std::string& status) {
        // The largest 4:3 picture in the cells above the status row, at
        // most 960 x 720 pixels: no more detail than that is there.
        Rect d = fit_picture(std::min(cols_ * cell_w_, 960), std::min((rows_ - 1) * cell_h_, 720), false, o_.square);
        int cols = std::max(1, (d.w + cell_w_ - 1) / cell_w_);
        int rows = std::max(1, (d.h + cell_h_ - 1) / cell_h_);
        int left = std::max(0, (cols_ - cols) / 2);
        int top = std::max(0, (rows_ - 1 - rows) / 2);
        out_ += picture_->draw(rgb_.data(), left, top, cols, rows, cell_w_, cell_h_, f.index.data(), f.rgb.data());
        status_line(status);
        write_all(STDOUT_FILENO, out_.data(), out_.size());
        out_.clear();
    }

    void status_line(std::string line) {
        if (line == shown_status_) return;
        shown_status_ = line;
        if (int(line.size()) > cols_) line.resize(std::size_t(cols_));
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[%d;1H\x1b[0m\x1b[2K", rows_);
        out_ += buf;
        out_ += line;
    }

    int cols_ = 80, rows_ = 25, pw_ = 80, ph_ = 60, left_ = 0, top_ = 0;
    std::vector<std::uint32_t> rgb_;
    // Handed from the PC's thread to the writer.
    std::thread writer_;
    struct Posted {
        Frame frame;
        std::string status;  // the bottom line
    };
    Mailbox<Posted> mailbox_;
    std::unique_ptr<Posted> shown_ = std::make_unique<Posted>();  // the writer's
    std::atomic<std::uint64_t> drawn_{0};

    TerminalKeys keys_;
    ColourDepth depth_ = ColourDepth::True;
    TerminalMode mode_ = TerminalMode::HalfBlocks;
    PixelProtocol protocol_ = PixelProtocol::None;
    bool kitty_keys_ = false, kitty_edits_ = false;
    int sixel_registers_ = 0;
    bool direct_colour_ = false;
    bool may_stop_ = false;
    std::unique_ptr<TerminalPicture> picture_;
    std::unique_ptr<TerminalCells> cells_;
    int cell_w_ = 10, cell_h_ = 20;
    int told_cell_w_ = 0, told_cell_h_ = 0;
    TerminalOptions o_;
    std::string keypad_xmit_;
    std::uint64_t posted_version_ = 0;
    bool shot_wanted_ = false;  // F12 was pressed: the next picture is saved
    std::string out_, messages_, shown_status_, failure_;
    std::uint64_t last_dot_ = 0;
    std::chrono::steady_clock::time_point last_post_{};
    bool waiting_ = false;  // mailbox_.next() holds a picture that waits for its time
    bool drawn_any_ = false;
    bool pumped_ = false;  // the program has run with this terminal
    bool user_paused_ = false;
    // The bottom line, handed to the writer when it changes without a picture.
    std::mutex status_mutex_;
    std::string new_status_;
    bool status_changed_ = false;
};

}  // namespace

bool terminal_available() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

std::unique_ptr<pc_host::Display> make_terminal(const TerminalOptions& options, std::string& why) {
    if (!terminal_available()) {
        why = "standard input and output are not a terminal";
        return nullptr;
    }
    auto host = std::make_unique<TerminalHost>(options);
    if (!host->open(why)) return nullptr;
    return host;
}
