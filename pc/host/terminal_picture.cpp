/*
 * Asks a terminal what it can draw, then turns frames into escape sequences through chafa. Each
 * draw scales the picture into a buffer of 32-bit pixels, reorders them to RGBA bytes, lets chafa
 * print them and adds cursor positions. The canvas is kept between draws and rebuilt when the cell
 * geometry changes. Symbol modes also remember the text of each row, so that a row that looks the
 * same is not sent again.
 */
#include "pc/host/terminal_picture.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/host/layout.h"
#include "pc/host/sharp_scaler.h"

#ifdef TREDICI_HAVE_CHAFA
#include <chafa.h>
#endif

// Sends the three queries in one write and gathers the answers in one string, which is searched
// afterwards. What is not answered keeps its default. The wait ends at the device attributes'
// final 'c', so a terminal that answers is not held for the whole timeout.
TerminalAbilities query_terminal(int in_fd, int out_fd, int timeout_ms) {
    TerminalAbilities a;
    static const char ask[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";
    if (::write(out_fd, ask, sizeof ask - 1) != ssize_t(sizeof ask - 1)) return a;
    std::string reply;
    int waited = 0;
    auto answered = [&] {
        std::size_t da = reply.find("\x1b[?");
        return da != std::string::npos && reply.find('c', da) != std::string::npos;
    };
    while (waited < timeout_ms && !answered()) {
        pollfd p{in_fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buf[256];
            ssize_t n = ::read(in_fd, buf, sizeof buf);
            if (n <= 0) break;
            reply.append(buf, std::size_t(n));
        } else {
            // Only polls that bring no input count: with a timeout of 100, ten of them end the
            // wait.
            waited += 10;
        }
    }
    if (reply.find("\x1b_Gi=31;OK") != std::string::npos) a.protocol = PixelProtocol::Kitty;
    std::size_t da = reply.find("\x1b[?");
    // Kitty wins when the terminal offers both.
    if (a.protocol == PixelProtocol::None && da != std::string::npos) {
        std::size_t end = reply.find('c', da);
        // Semicolons at both ends let 4 match only as a whole parameter: "62;4;22" becomes
        // ";62;4;22;" and matches, while 14 or 64 does not.
        std::string params = ";" + reply.substr(da + 3, end == std::string::npos ? std::string::npos : end - da - 3) + ";";
        if (params.find(";4;") != std::string::npos) a.protocol = PixelProtocol::Sixels;
    }
    // CSI 6 ; height ; width t
    std::size_t cell = reply.find("\x1b[6;");
    if (cell != std::string::npos) {
        int h = 0, w = 0;
        // Height comes first: "6;20;10t" means cells 10 wide and 20 high. Sizes outside 1 to 999
        // are dropped and stay 0, not told.
        if (std::sscanf(reply.c_str() + cell, "\x1b[6;%d;%dt", &h, &w) == 2 && h > 0 && w > 0 && h < 1000 && w < 1000) {
            a.cell_w = w;
            a.cell_h = h;
        }
    }
    return a;
}

#ifdef TREDICI_HAVE_CHAFA

bool chafa_available() { return true; }

struct TerminalPicture::Impl {
    TerminalMode mode;
    PixelProtocol protocol;
    ColourDepth depth;
    ChafaTermInfo* info = nullptr;
    ChafaCanvas* canvas = nullptr;
    int cols = 0, rows = 0, cell_w = 0, cell_h = 0;
    SharpScaler scaler;
    std::vector<std::uint32_t> scaled;
    std::vector<std::uint8_t> rgba;
    std::vector<std::string> shown_rows;  // symbol modes: what each row shows now

    bool pixels() const { return mode == TerminalMode::Pixels; }

    // Needs cols, rows and the cell size already stored in the Impl. The old canvas is released
    // first, and the config and symbol map are released once they have been handed on.
    void make_canvas() {
        if (canvas) chafa_canvas_unref(canvas);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, cols, rows);
        // Pixels carry their own palette (sixels) or true colour (kitty),
        // whatever the terminal's text colours are.
        chafa_canvas_config_set_canvas_mode(config, depth == ColourDepth::True || pixels() ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                    : depth == ColourDepth::C256 ? CHAFA_CANVAS_MODE_INDEXED_256
                                                                                 : CHAFA_CANVAS_MODE_INDEXED_16);
        if (pixels()) {
            chafa_canvas_config_set_pixel_mode(
                config, protocol == PixelProtocol::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
            chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
        } else {
            ChafaSymbolMap* map = chafa_symbol_map_new();
            // Symbol modes other than sextants, half blocks included, are drawn with quadrants.
            chafa_symbol_map_add_by_tags(map, ChafaSymbolTags((mode == TerminalMode::Sextants ? CHAFA_SYMBOL_TAG_SEXTANT
                                                                                             : CHAFA_SYMBOL_TAG_QUAD) |
                                                              CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
            chafa_canvas_config_set_symbol_map(config, map);
            chafa_symbol_map_unref(map);
        }
        // A picture 35 times a second: chafa's quicker search for symbols.
        chafa_canvas_config_set_work_factor(config, 0.2f);
        canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        // Remembered rows belong to the old geometry; forgetting them makes the next draw send
        // every row.
        shown_rows.clear();
    }
};

// No canvas yet: its size is known only at the first draw, which makes it.
TerminalPicture::TerminalPicture(TerminalMode mode, PixelProtocol protocol, ColourDepth depth)
    : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    impl_->protocol = protocol;
    impl_->depth = depth;
    // Every sequence chafa knows: the terminal was asked what it can do.
    impl_->info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
}

TerminalPicture::~TerminalPicture() {
    if (impl_->canvas) chafa_canvas_unref(impl_->canvas);
    if (impl_->info) chafa_term_info_unref(impl_->info);
}

void TerminalPicture::forget() { impl_->shown_rows.clear(); }

// Pixel modes return the whole picture each time, symbol modes only the changed rows, so an
// unchanged picture gives an empty string. A change of `left` or `top` alone does not reset the
// remembered rows: after moving the picture, call forget(). Pixel modes need a positive cell size,
// since the picture's size is computed from it.
std::string TerminalPicture::draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, int cell_w,
                                  int cell_h) {
    Impl& m = *impl_;
    if (cols <= 0 || rows <= 0) return "";
    if (!m.canvas || cols != m.cols || rows != m.rows || cell_w != m.cell_w || cell_h != m.cell_h) {
        m.cols = cols;
        m.rows = rows;
        m.cell_w = cell_w;
        m.cell_h = cell_h;
        m.make_canvas();
    }
    // The picture at the size chafa draws: in pixel modes the cells'
    // pixels, in symbol modes enough for the symbols' own pixels.
    int w = m.pixels() ? cols * cell_w : cols * 4, h = m.pixels() ? rows * cell_h : rows * 6;
    // 80 x 24 cells of 10 x 20 make 800 x 480 pixels, and the picture takes 640 x 480 of them from
    // x 80. Symbol modes fill the whole area, so there the shape is set by cols and rows.
    Rect d = m.pixels() ? fit_picture(w, h, false) : Rect{0, 0, w, h};
    m.scaler.resize(d.w, d.h);
    // Refilled with opaque black at each draw, which gives the margins around the picture their
    // colour.
    m.scaled.assign(std::size_t(w) * std::size_t(h), 0xFF000000u);
    m.scaler.scale(rgb, m.scaled.data() + std::size_t(d.y) * std::size_t(w) + std::size_t(d.x), w);
    m.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < m.scaled.size(); ++i) {
        std::uint32_t p = m.scaled[i];
        // Shifts give R, G, B, A in memory whatever the host's byte order: 0x123456 becomes 12 34
        // 56 FF.
        m.rgba[4 * i] = std::uint8_t(p >> 16);
        m.rgba[4 * i + 1] = std::uint8_t(p >> 8);
        m.rgba[4 * i + 2] = std::uint8_t(p);
        m.rgba[4 * i + 3] = 255;
    }
    chafa_canvas_draw_all_pixels(m.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, m.rgba.data(), w, h, w * 4);
    GString* g = chafa_canvas_print(m.canvas, m.info);
    std::string printed(g->str, g->len);
    g_string_free(g, TRUE);
    std::string out;
    char pos[32];
    if (m.pixels()) {
        // Cursor positions count from 1, `top` and `left` from 0.
        std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + 1, left + 1);
        out = pos + printed;
    } else {
        // Row by row, each from its own first cell (chafa ends rows with a
        // line feed), and only the rows that changed.
        m.shown_rows.resize(std::size_t(rows));
        std::size_t start = 0;
        for (int row = 0; start <= printed.size() && row < rows; ++row) {
            std::size_t end = printed.find('\n', start);
            std::string line = printed.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // After forget() or a new canvas the remembered rows are empty strings, so any row
            // with text differs and is sent.
            if (line != m.shown_rows[std::size_t(row)]) {
                std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + row + 1, left + 1);
                out += pos;
                // Colours are reset after each row, so they do not run into what is written next;
                // the reset is not part of the remembered text.
                out += line + "\x1b[0m";
                m.shown_rows[std::size_t(row)] = line;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }
    return out + "\x1b[0m";
}

#else

bool chafa_available() { return false; }
// Empty but complete, as the unique_ptr's destructor requires. impl_ stays null in this build.
struct TerminalPicture::Impl {};
TerminalPicture::TerminalPicture(TerminalMode, PixelProtocol, ColourDepth) {}
TerminalPicture::~TerminalPicture() = default;
std::string TerminalPicture::draw(const std::uint32_t*, int, int, int, int, int, int) { return ""; }
void TerminalPicture::forget() {}

#endif
