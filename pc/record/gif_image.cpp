#include "pc/record/gif_image.h"

#include <algorithm>
#include <cstring>

#include "pc/record/gif_lzw.h"

namespace {

using Colours = std::array<std::uint32_t, 256>;
constexpr std::uint32_t EMPTY = 0xFFFFFFFF;  // no 0xRRGGBB colour

std::size_t slot_of_colour(std::uint32_t colour, std::size_t slots) {
    return (colour * 2654435761u >> 16) & (slots - 1);
}

Colours colours_of(const std::array<std::uint8_t, 768>& rgb) {
    Colours c{};
    for (std::size_t i = 0; i < 256; ++i)
        c[i] = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return c;
}

std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The 32 bytes at `a` and at `b` are the same (in line: a call to memcmp
// for so few costs more than the comparison).
bool same32(const std::uint8_t* a, const std::uint8_t* b) {
    return ((load8(a) ^ load8(b)) | (load8(a + 8) ^ load8(b + 8)) | (load8(a + 16) ^ load8(b + 16)) |
            (load8(a + 24) ^ load8(b + 24))) == 0;
}

// The bits of a code up to `top`, as an image's codes take them (two at least).
int bits_for(int top) {
    int bits = 2;
    while ((1 << bits) <= top) ++bits;
    return bits;
}

// The rectangle of the pixels whose colour on the screen changes.
void changed_rect(const GifPicture& now, const GifPicture& before, const Colours& colour, const Colours& was_colour,
                  bool same_palette, int& left, int& top, int& right, int& bottom) {
    left = 320;
    top = 200;
    right = -1;
    bottom = -1;
    for (int y = 0; y < 200; ++y) {
        const std::uint8_t* a = &now.index[std::size_t(y) * 320];
        const std::uint8_t* s = &before.index[std::size_t(y) * 320];
        int l = 0, r = 319;
        // By colour: another entry of the same colour is no change on the
        // screen. With the same palette, equal rows are passed over at once,
        // and equal indices eight at a time from each end.
        if (same_palette) {
            if (std::memcmp(a, s, 320) == 0) continue;
            while (l <= 319) {
                if (l + 8 <= 320 && load8(a + l) == load8(s + l)) l += 8;
                else if (a[l] == s[l] || colour[a[l]] == colour[s[l]]) ++l;
                else break;
            }
            if (l > 319) continue;  // only entries of the same colour
            for (;;) {              // stops at l at the latest
                if (r >= 7 && load8(a + r - 7) == load8(s + r - 7)) r -= 8;
                else if (a[r] == s[r] || colour[a[r]] == colour[s[r]]) --r;
                else break;
            }
        } else {
            while (l <= 319 && colour[a[l]] == was_colour[s[l]]) ++l;
            if (l > 319) continue;
            while (colour[a[r]] == was_colour[s[r]]) --r;
        }
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    if (right < 0) left = top = right = bottom = 0;  // nothing changed: one pixel
}

// The palette for the changed pixels of the rectangle: the global one where
// it has all their colours and an entry none of them uses (for the pixels
// left as they were); else a palette of just their colours and that entry,
// as few bits as they fit; else (all 256 colours differ and change) the
// global palette where it has them all, else the picture's own, every pixel
// written. The codes are as few bits as the highest code used needs.
// With `only_global`, the global palette or nothing (false), `local` left
// as it is.
bool choose_palette(const GifPicture& now, const Colours& colour, const bool* used, const GifGlobalPalette& global,
                    int* code, int& clear, int& code_size, ColorMapObject*& local, bool only_global = false) {
    // The distinct colours wanted, each once, in the order of their first entry.
    std::uint32_t wanted[256];
    int count = 0;
    int slot_of[256];
    constexpr std::size_t SLOTS = 512;
    std::uint32_t seen[SLOTS];
    std::uint8_t seen_slot[SLOTS];
    std::fill(seen, seen + SLOTS, EMPTY);
    for (int i = 0; i < 256; ++i) {
        slot_of[i] = -1;
        if (!used[i]) continue;
        std::size_t at = slot_of_colour(colour[i], SLOTS);
        while (seen[at] != EMPTY && seen[at] != colour[i]) at = (at + 1) & (SLOTS - 1);
        if (seen[at] == EMPTY) {
            seen[at] = colour[i];
            seen_slot[at] = std::uint8_t(count);
            wanted[count++] = colour[i];
        }
        slot_of[i] = seen_slot[at];
    }
    // Local: the wanted colours, then the clear entry where a pixel is left as it was.
    const bool keeps = used[256];
    int bits = 1;
    while ((1 << bits) < count + (keeps ? 1 : 0)) ++bits;
    // The global palette: each wanted colour in it, and an entry left over.
    int global_of[256];
    bool global_taken[256] = {};
    bool all_global = true;
    int global_top = 0;  // the highest code in the global palette
    for (int k = 0; k < count && all_global; ++k) {
        global_of[k] = global.first_of(wanted[k]);
        if (global_of[k] < 0) all_global = false;
        else global_taken[global_of[k]] = true;
        global_top = std::max(global_top, global_of[k]);
    }
    int global_clear = -1;
    for (int g = 0; g < 256 && all_global && keeps && global_clear < 0; ++g)
        if (!global_taken[g]) global_clear = g;
    const bool in_global = all_global && (!keeps || global_clear >= 0);
    if (keeps) global_top = std::max(global_top, global_clear);
    // A local palette is worth its bytes when it makes the codes shorter.
    if (in_global && (bits_for(global_top) <= bits + 1 || only_global)) {
        for (int i = 0; i < 256; ++i) code[i] = slot_of[i] >= 0 ? global_of[slot_of[i]] : global_clear;
        clear = global_clear;
        code_size = bits_for(global_top);
        return true;
    }
    if (only_global) return false;
    if (count + (keeps ? 1 : 0) <= 256) {
        GifColorType colours[256] = {};
        for (int k = 0; k < count; ++k)
            colours[k] = {GifByteType(wanted[k] >> 16), GifByteType(wanted[k] >> 8), GifByteType(wanted[k])};
        local = GifMakeMapObject(1 << bits, colours);
        for (int i = 0; i < 256; ++i) code[i] = slot_of[i] >= 0 ? slot_of[i] : count;
        clear = keeps ? count : -1;
        code_size = std::max(2, bits);
        return true;
    }
    // Every entry a colour of its own, and a pixel left as it was among
    // them: each pixel written in its colour, in the global palette where
    // it has them all.
    clear = -1;
    code_size = 8;
    if (all_global) {
        for (int i = 0; i < 256; ++i) code[i] = slot_of[i] >= 0 ? global_of[slot_of[i]] : 0;
        return true;
    }
    local = gif_palette_of(now.rgb);
    for (int i = 0; i < 256; ++i) code[i] = i;
    return true;
}

// `n` bytes of a buffer of this thread's, kept from one image to the next
// (each image writes every byte it reads, so none is cleared).
std::uint8_t* scratch(std::vector<std::uint8_t>& buffer, std::size_t n) {
    if (buffer.size() < n) buffer.resize(n);
    return buffer.data();
}

std::vector<std::uint8_t> coded(const std::uint8_t* pixels, std::size_t size, int width, int code_size) {
    thread_local GifLzw lzw;
    lzw.begin(code_size);
    for (std::size_t at = 0; at < size; at += std::size_t(width))
        lzw.put(&pixels[at], int(std::min<std::size_t>(std::size_t(width), size - at)));
    return lzw.finish();
}

// How often a pixel differs from the one before it.
std::size_t changes_along(const std::uint8_t* pixels, std::size_t size) {
    // Eight pixels at a time against the eight before them: a byte of the
    // difference that is zero is a pixel like the one before.
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, ONES = 0x0101010101010101ull;
    std::size_t n = 0, i = 1;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t now, before;
        std::memcpy(&now, &pixels[i], 8);
        std::memcpy(&before, &pixels[i - 1], 8);
        const std::uint64_t d = now ^ before;
        const std::uint64_t nonzero = (((d & LOW7) + LOW7) | d) >> 7 & ONES;  // 1 in each byte that is not zero
        n += std::size_t(nonzero * ONES >> 56);                               // their sum, in the top byte
    }
    for (; i < size; ++i) n += pixels[i] != pixels[i - 1];
    return n;
}

// `blocks` becomes `other` where that is shorter.
void shorter(std::vector<std::uint8_t>& blocks, std::vector<std::uint8_t>&& other) {
    if (other.size() < blocks.size()) blocks = std::move(other);
}

}  // namespace

void GifGlobalPalette::set(const std::array<std::uint8_t, 768>& rgb) {
    rgb_ = rgb;
    kept_.fill(false);
    full_ = false;
    index_colours();
}

bool GifGlobalPalette::take_colours_of(const GifPicture& now, const GifPicture* before) {
    if (full_) return false;  // every entry kept: nothing can change any more
    // The entries the picture shows. Where it shows what the picture taken
    // before it did (the same entry in the same palette), that colour has
    // its entry already: only the rows that differ are looked at.
    bool used[256] = {};
    const bool same_palette = before && before->rgb == now.rgb;
    for (std::size_t y = 0; y < 200; ++y) {
        const std::uint8_t* row = &now.index[y * 320];
        if (same_palette && std::memcmp(row, &before->index[y * 320], 320) == 0) continue;
        for (std::size_t x = 0; x < 320; ++x) used[row[x]] = true;
    }
    const std::array<std::uint8_t, 768>& rgb = now.rgb;
    const Colours colour = colours_of(rgb);
    // Each colour the picture shows at an entry kept from now on, as low
    // as it can be (the lower the entries, the fewer bits an image's codes
    // take): where an image shows it already, else at the lowest entry no
    // image has shown, moved there when the palette has it only higher up.
    std::size_t free_entry = 0;  // no entry below it is free
    bool changed = false;
    for (std::size_t i = 0; i < 256; ++i) {
        if (!used[i]) continue;
        const int entry = first_of(colour[i]);
        if (entry >= 0 && kept_[std::size_t(entry)]) continue;
        while (free_entry < 256 && kept_[free_entry]) ++free_entry;
        if (entry >= 0 && (std::size_t(entry) == free_entry || free_entry == 256)) {
            kept_[std::size_t(entry)] = true;
            continue;
        }
        if (free_entry == 256) {  // full: such an image has a palette of its own
            full_ = true;
            continue;
        }
        std::memcpy(&rgb_[3 * free_entry], &rgb[3 * i], 3);
        kept_[free_entry] = true;
        index_colours();
        changed = true;
    }
    while (free_entry < 256 && kept_[free_entry]) ++free_entry;
    full_ = free_entry == 256;
    return changed;
}

void GifGlobalPalette::index_colours() {
    colour_.fill(EMPTY);
    const Colours colour = colours_of(rgb_);
    for (int i = 0; i < 256; ++i) {
        std::size_t at = slot_of_colour(colour[std::size_t(i)], SLOTS);
        while (colour_[at] != EMPTY && colour_[at] != colour[std::size_t(i)]) at = (at + 1) & (SLOTS - 1);
        if (colour_[at] == EMPTY) {  // a later entry of the same colour is not the first
            colour_[at] = colour[std::size_t(i)];
            entry_[at] = std::int16_t(i);
        }
    }
}

int GifGlobalPalette::first_of(std::uint32_t colour) const {
    for (std::size_t at = slot_of_colour(colour, SLOTS);; at = (at + 1) & (SLOTS - 1)) {
        if (colour_[at] == colour) return entry_[at];
        if (colour_[at] == EMPTY) return -1;
    }
}

ColorMapObject* gif_palette_of(const std::array<std::uint8_t, 768>& rgb) {
    GifColorType colours[256];
    for (std::size_t i = 0; i < 256; ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return GifMakeMapObject(256, colours);
}

void make_gif_image(const GifPicture& now, const GifPicture* before, const GifGlobalPalette& global, int out_w,
                    int out_h, GifImage& image) {
    const Colours colour = colours_of(now.rgb);
    // The screen as the images so far leave it is the last image's picture
    // in its palette: each pixel's colour there.
    const Colours was_colour = before ? colours_of(before->rgb) : Colours{};
    int left = 0, top = 0, right = 319, bottom = 199;
    // With the palette of the image before, a pixel's colour can change
    // only where its index does (the quick test, then its colour).
    const bool same_palette = before && now.rgb == before->rgb;
    if (before) changed_rect(now, *before, colour, was_colour, same_palette, left, top, right, bottom);
    const int w = right - left + 1, h = bottom - top + 1;
    const std::size_t area = std::size_t(w) * std::size_t(h);
    thread_local std::vector<std::uint8_t> changed_buffer, rect_buffer, runs_buffer, own_buffer, enlarged_buffer;
    std::uint8_t* const changed = scratch(changed_buffer, area);
    // Pieces of a row where nothing changed are the most of a picture: a
    // piece's flag says whether any pixel in it did, so that only those
    // are looked at pixel by pixel, here and below.
    constexpr int PIECE = 32;
    const int pieces = (w + PIECE - 1) / PIECE;
    std::vector<std::uint8_t> piece_changed(std::size_t(pieces) * std::size_t(h));
    // used[v]: entry v is a changed pixel's; a pixel left as it is marks
    // the spare slot 256 instead (stores alone, no load to wait on).
    bool used[257] = {};
    for (int y = top, k = 0, p = 0; y <= bottom; ++y, k += w) {
        const std::uint8_t* v_now = &now.index[std::size_t(y) * 320 + std::size_t(left)];
        const std::uint8_t* v_was = before ? &before->index[std::size_t(y) * 320 + std::size_t(left)] : nullptr;
        for (int x0 = 0; x0 < w; x0 += PIECE, ++p) {
            const int n = std::min(PIECE, w - x0);
            std::uint8_t* c = &changed[std::size_t(k) + std::size_t(x0)];
            const std::uint8_t* a = v_now + x0;
            if (!before) {
                std::fill(c, c + n, std::uint8_t(1));
            } else if (same_palette) {
                if (n == PIECE ? same32(a, v_was + x0) : std::memcmp(a, v_was + x0, std::size_t(n)) == 0) {
                    std::fill(c, c + n, std::uint8_t(0));
                    used[256] = true;
                    continue;
                }
                for (int x = 0; x < n; ++x) c[x] = a[x] != v_was[x0 + x] && colour[a[x]] != colour[v_was[x0 + x]];
            } else {
                for (int x = 0; x < n; ++x) c[x] = colour[a[x]] != was_colour[v_was[x0 + x]];
            }
            piece_changed[std::size_t(p)] = 1;
            for (int x = 0; x < n; ++x) used[c[x] ? a[x] : 256] = true;
        }
    }
    // What the image's indices are: `code[i]` for palette entry i, and
    // `clear` for a pixel left as it was (-1: none, every pixel written).
    int code[256] = {};
    int clear = -1, code_size = 8;
    ColorMapObject* local = nullptr;
    if (!before) {
        // The first image: whole, in the global palette where it has every
        // colour, else in the picture's own.
        int top_code = 0;
        for (int i = 0; i < 256 && top_code >= 0; ++i)
            if (used[i])
                top_code = (code[i] = global.first_of(colour[std::size_t(i)])) < 0 ? -1 : std::max(top_code, code[i]);
        if (top_code < 0) {
            local = gif_palette_of(now.rgb);
            for (int i = 0; i < 256; ++i)
                if (used[i]) top_code = code[i] = i;
        }
        code_size = bits_for(top_code);
    } else {
        choose_palette(now, colour, used, global, code, clear, code_size, local);
    }
    const int kx = out_w / 320;
    const int top_out = (top * out_h + 199) / 200, bottom_out = ((bottom + 1) * out_h + 199) / 200 - 1;
    if (out_w == 320) {
        image.left = left;
        image.top = top;
        image.width = w;
        image.height = h;
    } else {
        // Enlarged in whole pixels: 640 x 480, each pixel twice across and
        // each row two or three times down (the 4:3 of the window), or 1600
        // x 1200, each pixel a 5 x 6 block.
        image.left = kx * left;
        image.top = top_out;
        image.width = kx * w;
        image.height = bottom_out - top_out + 1;
    }
    auto enlarged = [&](const std::uint8_t* from) {
        if (out_w == 320) return coded(from, area, w, code_size);
        const std::size_t size = std::size_t(image.width) * std::size_t(image.height);
        std::uint8_t* const pixels = scratch(enlarged_buffer, size);
        for (int y = top_out, k = 0; y <= bottom_out; ++y) {
            const std::uint8_t* row = &from[std::size_t(y * 200 / out_h - top) * std::size_t(w)];
            for (int x = 0; x < image.width; ++x, ++k) pixels[std::size_t(k)] = row[x / kx];
        }
        return coded(pixels, size, image.width, code_size);
    };
    // The image's pixels in the codes chosen, coded. Three ways with the
    // pixels left as they were: each the transparent code; in its own
    // colour where the palette has it and that goes on the run of the pixel
    // before; in its own colour wherever the palette has it. Coding is the
    // cost: the way whose codes change least often along the rows (a fair
    // guess at which codes shortest) is coded; where the next is within 15 %
    // of it and is not the other of the first two (which differ little), it
    // is coded too, and the shorter kept.
    auto code_image = [&]() {
        std::uint8_t code8[256];
        for (int i = 0; i < 256; ++i) code8[i] = std::uint8_t(code[i]);
        std::uint8_t* const rect = scratch(rect_buffer, area);
        std::uint8_t* const runs = clear >= 0 ? scratch(runs_buffer, area) : nullptr;
        std::uint8_t* const own = clear >= 0 ? scratch(own_buffer, area) : nullptr;
        for (int y = top, k = 0; y <= bottom; ++y, k += w) {
            const std::uint8_t* v_now = &now.index[std::size_t(y) * 320 + std::size_t(left)];
            const std::uint8_t* c = &changed[std::size_t(k)];
            std::uint8_t* out = &rect[std::size_t(k)];
            if (clear < 0) {
                for (int x = 0; x < w; ++x) out[x] = code8[v_now[x]];
                continue;
            }
            const std::uint8_t keep = std::uint8_t(clear);
            const std::uint8_t* piece = &piece_changed[std::size_t(y - top) * std::size_t(pieces)];
            std::uint8_t* run = &runs[std::size_t(k)];
            std::uint8_t* coloured = &own[std::size_t(k)];
            for (int x0 = 0, q = 0; x0 < w; x0 += PIECE, ++q) {
                const int n = std::min(PIECE, w - x0);
                for (int x = x0; x < x0 + n; ++x) coloured[x] = code8[v_now[x]];
                if (!piece[q]) {
                    std::fill(out + x0, out + x0 + n, keep);
                    std::fill(run + x0, run + x0 + n, keep);
                    continue;
                }
                for (int x = x0; x < x0 + n; ++x) {
                    const std::uint8_t mine = coloured[x];
                    out[x] = c[x] ? mine : keep;
                    run[x] = c[x] || (x > 0 && mine == run[x - 1]) ? mine : keep;
                }
            }
        }
        if (clear < 0) return enlarged(rect);
        const std::uint8_t* ways[3] = {rect, runs, own};
        std::size_t changes[3];
        for (int k = 0; k < 3; ++k) changes[k] = changes_along(ways[k], area);
        int order[3] = {0, 1, 2};
        std::stable_sort(order, order + 3, [&](int a, int b) { return changes[a] < changes[b]; });
        std::vector<std::uint8_t> blocks = enlarged(ways[order[0]]);
        const bool both_transparent = order[0] + order[1] == 1;  // the first two ways: much alike
        if (!both_transparent && changes[order[1]] * 20 < changes[order[0]] * 23)
            shorter(blocks, enlarged(ways[order[1]]));
        return blocks;
    };
    image.blocks = code_image();
    image.transparent = clear;
    image.code_size = code_size;
    image.local = local;
    // A small local palette makes the first codes shorter but costs its own
    // bytes, and the codes grow to 12 bits all the same: where the global
    // palette has the colours too, the image is coded in it as well, and
    // the shorter of the two kept.
    if (local && before && choose_palette(now, colour, used, global, code, clear, code_size, local, true)) {
        std::vector<std::uint8_t> in_global = code_image();
        const std::size_t local_bytes = std::size_t(3) << (image.local->BitsPerPixel);
        if (in_global.size() < image.blocks.size() + local_bytes) {
            GifFreeMapObject(image.local);
            image.local = nullptr;
            image.blocks = std::move(in_global);
            image.transparent = clear;
            image.code_size = code_size;
        }
    }
}
