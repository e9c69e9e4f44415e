// At 256 and 16 colours the terminal's cells keep the picture's hues: after
// averaging over 8 x 8 picture pixels (as the eye does from a little way
// off) they are at least as close to the frame as chafa's ordered dither on
// the same cells, symbols and colours, for razir, davuz and showcase.
#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/display/terminal/terminal_cells.h"
#include "pc/display/terminal/terminal_colours.h"
#include "tests/run_program.h"
#include "tests/support.h"
#include "tools/png_io.h"

namespace {

constexpr int COLS = 80, ROWS = 30;  // a 4:3 picture in cells twice as tall as wide

using Rgb = std::vector<std::uint32_t>;  // 320 x 200, 0xRRGGBB

// Quadrant glyphs to their parts (1 upper left, 2 upper right, 4 lower left, 8 lower right).
int quadrant_bits(std::uint32_t glyph) {
    constexpr std::uint32_t GLYPHS[16] = {0x20,   0x2598, 0x259D, 0x2580, 0x2596, 0x258C, 0x259E, 0x259B,
                                          0x2597, 0x259A, 0x2590, 0x259C, 0x2584, 0x2599, 0x259F, 0x2588};
    for (int bits = 0; bits < 16; ++bits)
        if (GLYPHS[bits] == glyph) return bits;
    return -1;
}

// What the terminal shows for cells of quadrants (half blocks are among
// them), each cell's parts laid over the picture as the cells take them.
struct ShownCell {
    std::uint32_t glyph, fg, bg;  // fg, bg: 0xRRGGBB
};
Rgb shown_picture(const std::vector<ShownCell>& cells) {
    Rgb out(std::size_t(320) * 200);
    const int gw = COLS * 2, gh = ROWS * 2;
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const ShownCell& c = cells[std::size_t(y / 2) * COLS + std::size_t(x / 2)];
            const int bits = quadrant_bits(c.glyph);
            EXPECT_GE(bits, 0) << std::hex << c.glyph;
            const bool fg = bits >= 0 && (bits >> ((y % 2) * 2 + x % 2) & 1);
            const std::uint32_t rgb = fg ? c.fg : c.bg;
            for (int py = y * 200 / gh; py < std::max(y * 200 / gh + 1, (y + 1) * 200 / gh); ++py)
                for (int px = x * 320 / gw; px < std::max(x * 320 / gw + 1, (x + 1) * 320 / gw); ++px)
                    out[std::size_t(py) * 320 + px] = rgb;
        }
    return out;
}

// The mean difference a channel of two pictures averaged over 8 x 8 pixels.
double blurred_difference(const Rgb& a, const Rgb& b) {
    double total = 0;
    for (int by = 0; by < 25; ++by)
        for (int bx = 0; bx < 40; ++bx)
            for (int shift = 0; shift <= 16; shift += 8) {
                int sa = 0, sb = 0;
                for (int y = by * 8; y < by * 8 + 8; ++y)
                    for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                        sa += int(a[std::size_t(y) * 320 + x] >> shift & 255);
                        sb += int(b[std::size_t(y) * 320 + x] >> shift & 255);
                    }
                total += std::abs(sa - sb) / 64.0;
            }
    return total / (40 * 25 * 3);
}

Rgb ours(const Rgb& frame, CellShape shape, ColourDepth depth) {
    TerminalCells cells(shape, depth);
    std::string out;
    cells.draw(frame.data(), 0, 0, COLS, ROWS, out);
    std::vector<ShownCell> shown;
    for (const TerminalCells::Cell& c : cells.shown())
        shown.push_back({c.glyph, terminal_palette_rgb(int(c.fg)), terminal_palette_rgb(int(c.bg))});
    return shown_picture(shown);
}

// chafa's picture on the same cells, in the colours xterm shows for its
// palette entries (as ours are).
Rgb chafas(const Rgb& frame, CellShape shape, ColourDepth depth, ChafaColorSpace space) {
    std::vector<std::uint8_t> rgb(std::size_t(320) * 200 * 3);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        rgb[i * 3] = std::uint8_t(frame[i] >> 16);
        rgb[i * 3 + 1] = std::uint8_t(frame[i] >> 8);
        rgb[i * 3 + 2] = std::uint8_t(frame[i]);
    }
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    if (shape == CellShape::HalfBlocks) {
        chafa_symbol_map_add_by_range(symbols, 0x2580, 0x2580);
        chafa_symbol_map_add_by_range(symbols, 0x2584, 0x2584);
        chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
    } else {
        chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                              CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF));
    }
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, COLS, ROWS);
    chafa_canvas_config_set_canvas_mode(
        config, depth == ColourDepth::C256 ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_INDEXED_16);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_ORDERED);
    chafa_canvas_config_set_color_space(config, space);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);  // its truest colours
    chafa_canvas_config_set_work_factor(config, 1.0f);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), 320, 200, 320 * 3);
    std::vector<ShownCell> shown;
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLS; ++x) {
            gint fg = 0, bg = 0;
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            shown.push_back({chafa_canvas_get_char_at(canvas, x, y), terminal_palette_rgb(std::clamp(fg, 0, 255)),
                             terminal_palette_rgb(std::clamp(bg, 0, 255))});
        }
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_symbol_map_unref(symbols);
    return shown_picture(shown);
}

class TerminalDither : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (auto& e : std::filesystem::directory_iterator(SAMPLE_PICTURES))
            std::filesystem::copy_file(e.path(), dir / e.path().filename());
    }
    // The frame a program shows at a retrace.
    Rgb frame(const char* binary, int retrace) {
        ProgramRun r = run_program(binary, dir.string(),
                                   {"TREDICI_KEYS=" + std::to_string(retrace), "TREDICI_MOUSE=on",
                                    "TREDICI_TIME=1000000", "TREDICI_PNG=" + file("still.png")});
        EXPECT_EQ(r.status, 0) << r.err;
        pictures::RgbPicture p;
        std::string error;
        EXPECT_TRUE(pictures::load_png_rgb(file("still.png"), p, error)) << error;
        Rgb out(std::size_t(320) * 200);
        if (p.width != 320 || p.height != 200) return out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::uint32_t(p.rgb[i * 3]) << 16 | std::uint32_t(p.rgb[i * 3 + 1]) << 8 | p.rgb[i * 3 + 2];
        return out;
    }
};

TEST_F(TerminalDither, CellsAtFewColoursAreAsCloseToTheFrameAsChafas) {
    struct Still {
        const char* name;
        const char* binary;
        int retrace;
    };
    // showcase's stills: the view at dusk, low fire, high fire, stars, a plain colour.
    const Still stills[] = {{"razir", RAZIR_BIN, 200},        {"davuz", DAVUZ_BIN, 300},
                            {"showcase", SHOWCASE_BIN, 150},  {"showcase", SHOWCASE_BIN, 700},
                            {"showcase", SHOWCASE_BIN, 1000}, {"showcase", SHOWCASE_BIN, 1300},
                            {"showcase", SHOWCASE_BIN, 1600}};
    for (const Still& still : stills) {
        const Rgb f = frame(still.binary, still.retrace);
        for (ColourDepth depth : {ColourDepth::C256, ColourDepth::C16})
            for (CellShape shape : {CellShape::HalfBlocks, CellShape::Quadrants}) {
                const double mine = blurred_difference(ours(f, shape, depth), f);
                // chafa at its best of its two colour spaces.
                double theirs = 1e9;
                for (ChafaColorSpace space : {CHAFA_COLOR_SPACE_RGB, CHAFA_COLOR_SPACE_DIN99D})
                    theirs = std::min(theirs, blurred_difference(chafas(f, shape, depth, space), f));
                const char* what = shape == CellShape::HalfBlocks ? "half blocks" : "quadrants";
                std::printf("%-8s %4d  %3s colours, %-11s: %5.2f (chafa %5.2f)\n", still.name, still.retrace,
                            depth == ColourDepth::C256 ? "256" : "16", what, mine, theirs);
                EXPECT_LE(mine, theirs) << still.name << " at " << still.retrace << ", " << what;
            }
    }
}

}  // namespace
