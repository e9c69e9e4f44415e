// PCX pictures: header, run-length decoding and the four loaders.
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/engine.h"
#include "engine/picture_file.h"
#include "pc/pc.h"

std::uint16_t width = 0;
std::uint16_t height = 0;

namespace engine_detail {

PictureFile open_picture(const char* name) {
    PictureFile pf;
    std::FILE* f = pc_fopen(name);
    if (!f) {
        pc_printf("Errore: Impossibile trovare il file : %s", name);
        return pf;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < MIN_PICTURE_BYTES) {
        std::fclose(f);
        pc_printf("Errore: Impossibile trovare il file : %s", name);
        std::fprintf(stderr, "\ntredici: %s: %ld bytes cannot hold a PCX picture (%ld at least)\n", name,
                     size < 0 ? 0L : size, MIN_PICTURE_BYTES);
        return pf;
    }
    if (static_cast<long long>(size) > MAX_PICTURE_BYTES) {  // never, where long is 32-bit
        // Its size would not fit the 32-bit buffer size.
        std::fclose(f);
        pc_printf("Errore: Impossibile trovare il file : %s", name);
        std::fprintf(stderr, "\ntredici: %s: %ld bytes is more than a PCX picture can hold (%lld at most)\n", name,
                     size, MAX_PICTURE_BYTES);
        return pf;
    }
    pf.file = f;
    pf.size = std::uint32_t(size);
    return pf;
}

bool read_at(std::FILE* f, long offset, void* into, std::size_t count) {
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(into, 1, count, f) == count;
}

bool read_picture(const PictureFile& pf, const char* name, PictureData& out) {
    // The whole run-length data, however long: the 16-bit size of the old
    // buffer was a limit of the machine, not of the format.
    out.length = pf.size - 896;
    out.data = static_cast<std::uint8_t*>(pc_malloc(out.length));
    if (!out.data) {
        pc_printf("Error 1:\nSorry, not enough memory. :(\n");
        return false;
    }
    if (!read_at(pf.file, long(pf.size) - 768, out.palette, 768) || !read_at(pf.file, 128, out.data, out.length)) {
        std::fprintf(stderr, "tredici: %s: read error\n", name);
        pc_free(out.data);
        out.data = nullptr;
        return false;
    }
    return true;
}

}  // namespace engine_detail

using namespace engine_detail;

namespace {

constexpr std::uint32_t SHOWN = 64000;

// Decodes into virtualscreen from offset 0. Stops at finebuff (a run code
// with no value byte before it is dropped) and at the end of the screen.
// Opaque pictures: each run stored as one 16-byte store (or more), into a
// scratch screen, where a store past the run is overwritten by the runs
// after it; the exact loop does the last 80 bytes and the data's end, and
// then only the bytes decoded are copied in. Returns where it got to.
std::uint32_t decode_fast(const byte*& p, const byte* end, byte* scratch) {
    std::uint32_t offset = 0;
#ifdef __SSE2__
    while (end - p >= 2 && offset <= SHOWN - 80) {
        const byte k = p[0];
        const bool run = k >= 192;
        const std::uint32_t count = run ? k - 192u : 1u;
        const byte v = run ? p[1] : k;
        p += 1 + run;
        const __m128i fill = _mm_set1_epi8(char(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + offset), fill);
        for (std::uint32_t done = 16; done < count; done += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + offset + done), fill);
        offset += count;
    }
#else
    (void)p, (void)end, (void)scratch;
#endif
    return offset;
}

// Data that lies in the bytes a decode writes is read as the byte loop
// reads it: each code after the runs before it have been written, so a run
// may overwrite codes not yet read.
bool overlaps_shown(const byte* p, const byte* end) {
    const auto lo = reinterpret_cast<std::uintptr_t>(p), hi = reinterpret_cast<std::uintptr_t>(end);
    const auto vs = reinterpret_cast<std::uintptr_t>(virtualscreen);
    return lo < vs + SHOWN && hi > vs;
}

template <bool Transparent>
void decode(const byte* p, const byte* end, std::uint8_t col_trasp) {
    if (!virtualscreen || !p || end <= p) return;
    static byte scratch[SHOWN + 64];
    // In place where the data may be overwritten, else through the scratch screen.
    const bool in_place = Transparent || overlaps_shown(p, end);
    byte* const screen = in_place ? virtualscreen : scratch;
    std::uint32_t offset = in_place ? 0 : decode_fast(p, end, scratch);
    while (p != end && offset < SHOWN) {
        byte k = *p;
        std::uint32_t count = 1;
        byte v = k;
        if (k >= 192) {
            if (end - p < 2) break;
            count = k - 192u;
            v = p[1];
            p += 2;
        } else {
            ++p;
        }
        if (count > SHOWN - offset) count = SHOWN - offset;
        if (!Transparent || v != col_trasp) std::memset(screen + offset, v, count);
        offset += count;
    }
    if (!in_place) std::memcpy(virtualscreen, scratch, offset);
}

bool load_into_virtualscreen(const char* nomefile, bool transparent, std::uint8_t col_trasp) {
    PictureFile pf = open_picture(nomefile);
    if (!pf.file) return false;
    PictureData pd;
    bool ok = read_picture(pf, nomefile, pd);
    if (ok) {
        set_pal(pd.palette);
        // The marker, the buffer's last byte, is not decoded.
        if (transparent) write_immtrasp(pd.data, pd.data + pd.length - 1, col_trasp);
        else write_imm(pd.data, pd.data + pd.length - 1);
        wait_retrace();
        pc_free(pd.data);
    }
    std::fclose(pf.file);
    return ok;
}

}  // namespace

void pcx_parse_header(const byte raw[128], PCXHeader* h) {
    auto u16 = [&](int at) { return std::uint16_t(raw[at] | raw[at + 1] << 8); };
    h->id = raw[0];
    h->version = raw[1];
    h->rle = raw[2];
    h->bpp = raw[3];
    h->xstart = u16(4);
    h->ystart = u16(6);
    h->xend = u16(8);
    h->yend = u16(10);
    h->hres = u16(12);
    h->vres = u16(14);
    std::memcpy(h->pal, raw + 16, 48);
    h->rsvd1 = raw[64];
    h->nbitp = raw[65];
    h->bytesperline = u16(66);
    h->paltype = u16(68);
    h->hsize = u16(70);
    h->vsize = u16(72);
    std::memcpy(h->rsvd2, raw + 74, 54);
}

void write_imm(const byte* image_buf, const byte* finebuff) { decode<false>(image_buf, finebuff, 0); }

void write_immtrasp(const byte* image_buf, const byte* finebuff, std::uint8_t col_trasp) {
    decode<true>(image_buf, finebuff, col_trasp);
}

std::int16_t read_header(const char* filename) {
    PictureFile pf = open_picture(filename);
    if (!pf.file) return 1;
    byte raw[128];
    if (read_at(pf.file, 0, raw, sizeof raw)) {
        PCXHeader h;
        pcx_parse_header(raw, &h);
        width = std::uint16_t(h.xend - h.xstart + 1);
        height = std::uint16_t(h.yend - h.ystart + 1);
    }
    std::fclose(pf.file);
    return 1;
}

std::int16_t pcx(const char* nomefile) { return load_into_virtualscreen(nomefile, false, 0) ? 1 : 0; }

std::int16_t pcxtrasp(const char* nomefile, std::uint8_t col_trasp) {
    if (!load_into_virtualscreen(nomefile, true, col_trasp)) return 0;
    // Before create_screen there is nothing to show, as the decoders find.
    if (physicalscreen && virtualscreen) copyscr(physicalscreen, virtualscreen);
    return 1;
}

std::int16_t spritebuffer(const char* nomefile, std::int16_t x, std::int16_t y, std::int16_t pal, byte* destscreen) {
    std::uint16_t pw = 0;
    read_header(nomefile);
    std::FILE* f = pc_fopen(nomefile);
    if (!f) return 2;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < MIN_PICTURE_BYTES) {  // read_header has said so already
        std::fclose(f);
        return 2;
    }
    char palette[768];
    if (pal == 1 && !read_at(f, size - 768, palette, sizeof palette)) {
        std::fclose(f);
        return 2;
    }
    std::fseek(f, 128, SEEK_SET);
    if (pal == 1) set_pal(palette);

    height = std::uint16_t(height - 1);
    std::uint16_t offset = std::uint16_t(y * 320 + x);
    const std::uint16_t end = std::uint16_t((y + height) * 320 + x + width);
    auto place = [&](byte v) {
        if (pw == width) {
            offset = std::uint16_t(offset + 320 - width);
            pw = 0;
        }
        ++pw;
        if (offset < SHOWN) destscreen[offset] = v;  // the tail of a window is never written
        offset = std::uint16_t(offset + 1);
    };
    // A file that ends before the picture is complete ends the picture there.
    while (offset < end) {
        int k = std::fgetc(f);
        if (k == EOF) break;
        if (k >= 192) {
            int v = std::fgetc(f);
            if (v == EOF) break;
            for (int n = k - 192; n > 0; --n) place(byte(v));
        } else {
            place(byte(k));
        }
    }
    std::fclose(f);
    return 1;
}
