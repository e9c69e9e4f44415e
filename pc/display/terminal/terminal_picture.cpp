#include "pc/display/terminal/terminal_picture.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/display/layout.h"
#include "pc/display/sharp_scaler.h"
#include "pc/display/terminal/sixels.h"

#ifdef TREDICI_HAVE_CHAFA
#include <chafa.h>
#endif
#ifdef TREDICI_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

constexpr int KITTY_IMAGE = 213;  // the one image this program shows

// The kitty protocol's payload: base64 in pieces of at most 4096 bytes,
// each but the last marked as followed by more. `every`: the keys go with
// every piece, not only the first, for an edit of an image's pixels: kitty
// before 0.28 takes an edit's place and size from its last piece (and a
// piece with none from the whole frame), later ones from the first.
void append_kitty(std::string& out, const std::string& keys, const std::vector<std::uint8_t>& data,
                  bool every = false) {
    static const char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    enc.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (i + 1 < data.size()) v |= std::uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        enc += B64[v >> 18];
        enc += B64[v >> 12 & 63];
        enc += i + 1 < data.size() ? B64[v >> 6 & 63] : '=';
        enc += i + 2 < data.size() ? B64[v & 63] : '=';
    }
    for (std::size_t at = 0; at < enc.size() || at == 0; at += 4096) {
        bool more = at + 4096 < enc.size();
        out += "\x1b_G";
        if (at == 0 || every) out += keys + ",";
        out += more ? "m=1,q=2;" : "m=0,q=2;";
        out.append(enc, at, 4096);
        out += "\x1b\\";
        if (!more) break;
    }
}

}  // namespace

const char* TerminalPicture::remove_sequence(PixelProtocol protocol) {
    return protocol == PixelProtocol::Kitty ? "\x1b_Ga=d,d=I,i=213,q=2\x1b\\" : "";
}

bool sixels_available(int registers) {
#ifdef TREDICI_HAVE_CHAFA
    (void)registers;
    return true;
#else
    return registers == 0 || registers >= 256;
#endif
}

struct TerminalPicture::Impl {
    PixelProtocol protocol;
    bool edits = true;  // kitty: an image's pixels can be replaced in part
    int registers = 0;  // sixels: the terminal's colour registers (0: not told)
    // Sixels from the indices: each picture pixel a block of whole terminal
    // pixels (nearest), kept as indices beside their colours.
    std::vector<std::uint16_t> scaled_index;
    std::vector<int> column_of, row_of;  // the picture pixel at each terminal pixel of the fitted picture
    SixelWriter writer;
    std::vector<int> row_first, row_last;  // per cell row: the columns that changed (last < 0: none)
#ifdef TREDICI_HAVE_CHAFA
    ChafaTermInfo* info = nullptr;
    ChafaCanvas* canvas = nullptr;
#endif
    int canvas_cols = 0, canvas_rows = 0, cell_w = 0, cell_h = 0;
    int cols = 0, rows = 0;
    SharpScaler scaler;
    std::vector<std::uint32_t> scaled, shown;  // shown: what the terminal has, when `whole` is false
    bool whole = true;
    std::vector<std::uint8_t> bytes, packed;

    // Sixels of the cells (c0, r0) to (c1, r1) of the picture.
    std::string sixels(int w, int c0, int r0, int c1, int r1) {
#ifndef TREDICI_HAVE_CHAFA
        (void)w, (void)c0, (void)r0, (void)c1, (void)r1;
        return "";
#else
        int cw = c1 - c0 + 1, rh = r1 - r0 + 1;
        if (!canvas || cw != canvas_cols || rh != canvas_rows) {
            if (canvas) chafa_canvas_unref(canvas);
            ChafaCanvasConfig* config = chafa_canvas_config_new();
            chafa_canvas_config_set_geometry(config, cw, rh);
            chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
            chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
            chafa_canvas_config_set_work_factor(config, 0.2f);
            canvas = chafa_canvas_new(config);
            chafa_canvas_config_unref(config);
            canvas_cols = cw;
            canvas_rows = rh;
        }
        int pw = cw * cell_w, ph = rh * cell_h;
        bytes.resize(std::size_t(pw) * std::size_t(ph) * 4);
        for (int y = 0; y < ph; ++y) {
            const std::uint32_t* row = &scaled[std::size_t(r0 * cell_h + y) * w + std::size_t(c0) * cell_w];
            std::uint8_t* o = &bytes[std::size_t(y) * pw * 4];
            for (int x = 0; x < pw; ++x) {
                o[4 * std::size_t(x)] = std::uint8_t(row[x] >> 16);
                o[4 * x + 1] = std::uint8_t(row[x] >> 8);
                o[4 * x + 2] = std::uint8_t(row[x]);
                o[4 * x + 3] = 255;
            }
        }
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, bytes.data(), pw, ph, pw * 4);
        GString* g = chafa_canvas_print(canvas, info);
        std::string printed(g->str, g->len);
        g_string_free(g, TRUE);
        return printed;
#endif
    }

    // The picture fitted at `d` of a w x h area by nearest pixels, as
    // colours (to find what changed) and as indices (what is sent); the
    // area around it is left as the screen has it.
    void nearest(const std::uint32_t* rgb, const std::uint8_t* index, int w, int h, const Rect& d) {
        if (int(column_of.size()) != d.w || int(row_of.size()) != d.h) {
            column_of.resize(std::size_t(d.w));
            row_of.resize(std::size_t(d.h));
            for (int x = 0; x < d.w; ++x)
                column_of[std::size_t(x)] = int((2 * std::int64_t(x) + 1) * 320 / (2 * std::int64_t(d.w)));
            for (int y = 0; y < d.h; ++y)
                row_of[std::size_t(y)] = int((2 * std::int64_t(y) + 1) * 200 / (2 * std::int64_t(d.h)));
        }
        // Around the picture nothing changes: both buffers are set up once.
        const std::size_t n = std::size_t(w) * std::size_t(h);
        if (scaled.size() != n) scaled.assign(n, 0xFF000000u);
        if (scaled_index.size() != n) scaled_index.assign(n, SixelWriter::NONE);
        for (int y = 0; y < d.h; ++y) {
            const std::size_t src = std::size_t(row_of[std::size_t(y)]) * 320;
            const std::size_t at = std::size_t(d.y + y) * std::size_t(w) + std::size_t(d.x);
            std::uint32_t* c = &scaled[at];
            std::uint16_t* i = &scaled_index[at];
            if (y > 0 && row_of[std::size_t(y)] == row_of[std::size_t(y) - 1]) {  // the row above again
                std::memcpy(c, c - w, std::size_t(d.w) * sizeof *c);
                std::memcpy(i, i - w, std::size_t(d.w) * sizeof *i);
                continue;
            }
            for (int x = 0; x < d.w; ++x) {
                const std::size_t s = src + std::size_t(column_of[std::size_t(x)]);
                c[x] = rgb[s];
                i[x] = index[s];
            }
        }
    }

    // The kitty image: sent whole, or its pixels (x, y, pw, ph) replaced.
    std::string kitty(int w, int h, int x0, int y0, int pw, int ph) {
        char keys[160];
        std::string out;
        if (pw == w && ph == h) {
            // A new image in place of the old, fitted to its cells; the
            // cursor stays where it is.
            out = remove_sequence(PixelProtocol::Kitty);
            const std::vector<std::uint8_t>& data = squeezed(rgb_bytes(w, 0, 0, w, h));
            std::snprintf(keys, sizeof keys, "a=T,f=24,s=%d,v=%d,i=%d,p=1,c=%d,r=%d,C=1%s", w, h, KITTY_IMAGE, cols,
                          rows, &data == &packed ? ",o=z" : "");
            append_kitty(out, keys, data);
            return out;
        }
        // One edit for all that changed: kitty composes the image and hands
        // it to the GPU again for each edit, whatever its size, so an edit in
        // many small ones costs many times one.
        const std::vector<std::uint8_t>& data = squeezed(rgb_bytes(w, x0, y0, pw, ph));
        std::snprintf(keys, sizeof keys, "a=f,r=1,i=%d,f=24,x=%d,y=%d,s=%d,v=%d,X=1%s", KITTY_IMAGE, x0, y0, pw, ph,
                      &data == &packed ? ",o=z" : "");
        append_kitty(out, keys, data, true);
        // Shown again: kitty redraws an image when told which frame to show.
        std::snprintf(keys, sizeof keys, "\x1b_Ga=a,c=1,i=%d,q=2\x1b\\", KITTY_IMAGE);
        return out + keys;
    }

    // The pixels compressed (zlib's quickest level) where that makes them
    // smaller, else as they are.
    const std::vector<std::uint8_t>& squeezed(const std::vector<std::uint8_t>& raw) {
#ifdef TREDICI_HAVE_ZLIB
        uLongf n = compressBound(uLong(raw.size()));
        packed.resize(n);
        if (compress2(packed.data(), &n, raw.data(), uLong(raw.size()), 1) == Z_OK && n < raw.size()) {
            packed.resize(n);
            return packed;
        }
#endif
        return raw;
    }

    const std::vector<std::uint8_t>& rgb_bytes(int w, int x0, int y0, int pw, int ph) {
        bytes.resize(std::size_t(pw) * std::size_t(ph) * 3);
        for (int y = 0; y < ph; ++y) {
            const std::uint32_t* row = &scaled[std::size_t(y0 + y) * w + std::size_t(x0)];
            std::uint8_t* o = &bytes[std::size_t(y) * pw * 3];
            for (int x = 0; x < pw; ++x) {
                o[3 * std::size_t(x)] = std::uint8_t(row[x] >> 16);
                o[3 * x + 1] = std::uint8_t(row[x] >> 8);
                o[3 * x + 2] = std::uint8_t(row[x]);
            }
        }
        return bytes;
    }
};

TerminalPicture::TerminalPicture(PixelProtocol protocol, bool edits, int sixel_registers)
    : impl_(std::make_unique<Impl>()) {
    impl_->protocol = protocol;
    impl_->edits = edits;
    impl_->registers = sixel_registers;
#ifdef TREDICI_HAVE_CHAFA
    // Every sequence chafa knows: the terminal was asked what it can do.
    impl_->info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
#endif
}

TerminalPicture::~TerminalPicture() {
#ifdef TREDICI_HAVE_CHAFA
    if (impl_->canvas) chafa_canvas_unref(impl_->canvas);
    if (impl_->info) chafa_term_info_unref(impl_->info);
#endif
}

void TerminalPicture::forget() { impl_->whole = true; }

std::string TerminalPicture::draw(const std::uint32_t* rgb, int left, int top, int cols, int rows, int cell_w,
                                  int cell_h, const std::uint8_t* index, const std::uint8_t* palette) {
    Impl& m = *impl_;
    if (cols <= 0 || rows <= 0 || cell_w <= 0 || cell_h <= 0) return "";
    if (cols != m.cols || rows != m.rows || cell_w != m.cell_w || cell_h != m.cell_h) {
        m.cols = cols;
        m.rows = rows;
        m.cell_w = cell_w;
        m.cell_h = cell_h;
        m.canvas_cols = 0;  // a new cell size: a new canvas
        m.whole = true;
        m.scaled.clear();  // and new buffers, laid out anew
        m.shown.clear();
        m.scaled_index.clear();
    }
    const int w = cols * cell_w, h = rows * cell_h;
    Rect d = fit_picture(w, h, false);
    bool indexed = m.protocol == PixelProtocol::Sixels && index && palette;
#ifdef TREDICI_HAVE_CHAFA
    indexed = indexed && (m.registers == 0 || m.registers >= 256);
#endif
    if (indexed) {
        m.nearest(rgb, index, w, h, d);
    } else {
        m.scaler.resize(d.w, d.h);
        m.scaled.assign(std::size_t(w) * std::size_t(h), 0xFF000000u);
        m.scaler.scale(rgb, m.scaled.data() + std::size_t(d.y) * std::size_t(w) + std::size_t(d.x), w);
    }
    // The pixels that changed since the picture the terminal has, in cells;
    // for indexed sixels also the columns that changed in each cell row.
    int x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    m.row_first.assign(std::size_t(rows), 0);
    m.row_last.assign(std::size_t(rows), w - 1);
    if (!m.whole && m.shown.size() == m.scaled.size()) {
        x0 = w, y0 = h, x1 = -1, y1 = -1;
        m.row_first.assign(std::size_t(rows), w);
        m.row_last.assign(std::size_t(rows), -1);
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* a = &m.scaled[std::size_t(y) * w];
            const std::uint32_t* b = &m.shown[std::size_t(y) * w];
            if (std::memcmp(a, b, std::size_t(w) * 4) == 0) continue;
            int l = 0, r = w - 1;
            while (a[l] == b[l]) ++l;
            while (a[r] == b[r]) --r;
            x0 = std::min(x0, l);
            x1 = std::max(x1, r);
            y0 = std::min(y0, y);
            y1 = y;
            int& first = m.row_first[std::size_t(y / cell_h)];
            int& last = m.row_last[std::size_t(y / cell_h)];
            first = std::min(first, l);
            last = std::max(last, r);
        }
        if (y1 < 0) return "";
    }
    const int c0 = x0 / cell_w, c1 = x1 / cell_w, r0 = y0 / cell_h, r1 = y1 / cell_h;
    const bool whole = m.whole || (m.protocol == PixelProtocol::Kitty && !m.edits);
    m.whole = false;
    char pos[32];
    std::string out;
    if (m.protocol == PixelProtocol::Kitty) {
        if (whole) {
            std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + 1, left + 1);
            out = pos;
        }
        out += m.kitty(w, h, whole ? 0 : x0, whole ? 0 : y0, whole ? w : x1 - x0 + 1, whole ? h : y1 - y0 + 1);
    } else {
        if (indexed) {
            // Each run of changed cell rows an image of its own, as wide as
            // its changes: pictures whose changes lie apart (balls above
            // and below a wall) send little of what lies between.
            for (int r = r0; r <= r1;) {
                if (m.row_last[std::size_t(r)] < 0) {
                    ++r;
                    continue;
                }
                int end = r, first = m.row_first[std::size_t(r)], last = m.row_last[std::size_t(r)];
                while (end + 1 <= r1 && m.row_last[std::size_t(end) + 1] >= 0) {
                    ++end;
                    first = std::min(first, m.row_first[std::size_t(end)]);
                    last = std::max(last, m.row_last[std::size_t(end)]);
                }
                const int a = first / cell_w, b = last / cell_w;
                std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + r + 1, left + a + 1);
                out += pos;
                const std::size_t at = std::size_t(r) * std::size_t(cell_h) * std::size_t(w) + std::size_t(a) * cell_w;
                m.writer.write(&m.scaled_index[at], (b - a + 1) * cell_w, (end - r + 1) * cell_h, w, palette, out);
                r = end + 1;
            }
        } else {
            std::snprintf(pos, sizeof pos, "\x1b[%d;%dH", top + r0 + 1, left + c0 + 1);
            out = pos + m.sixels(w, c0, r0, c1, r1);
        }
        out += "\x1b[0m";
    }
    // What the terminal has now; the next picture is scaled into the other buffer.
    std::swap(m.shown, m.scaled);
    return out;
}
