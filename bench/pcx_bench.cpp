// Decoding a PCX picture (write_imm) beside libpng decoding the same picture
// as a PNG, in memory: fondo.pcx, and noisy pictures with few runs, 64 of
// them in turn so that no branch predictor learns one. With
// TREDICI_BENCH_NOISE=FOLDER the noisy pictures are written there too
// (noise-00.pcx ...), for the table script to time Pillow on the same files.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "engine/engine.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> pcx;         // the whole file
    std::vector<std::uint8_t> index, rgb;  // 320 x 200, and the palette
    std::vector<std::uint8_t> png;         // the same as a PNG
};

std::vector<std::uint8_t> read_file(const char* name) {
    std::vector<std::uint8_t> data;
    if (std::FILE* f = std::fopen(name, "rb")) {
        std::uint8_t buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    return data;
}

// The run-length data of a PCX file decoded, as a reference for the PNG.
void decode_pcx(Picture& p) {
    p.index.assign(64000, 0);
    std::size_t at = 128, out = 0, end = p.pcx.size() - 768;
    while (at < end && out < 64000) {
        std::uint8_t k = p.pcx[at++];
        std::size_t n = 1;
        if (k >= 192 && at < end) {
            n = k - 192u;
            k = p.pcx[at++];
        }
        for (; n > 0 && out < 64000; --n) p.index[out++] = k;
    }
    p.rgb.assign(p.pcx.end() - 768, p.pcx.end());
}

void make_png(Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 320;
    image.height = 200;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, p.index.data(), 320, p.rgb.data());
    p.png.resize(size);
    if (!png_image_write_to_memory(&image, p.png.data(), &size, 0, p.index.data(), 320, p.rgb.data())) p.png.clear();
    p.png.resize(size);
}

// Noise in which runs are rare: each byte its own, a value of 192 and more
// written as a run of one.
Picture noisy(unsigned seed) {
    Picture p;
    p.pcx.assign(128, 0);
    const std::uint8_t header[] = {10, 5, 1, 8, 0, 0, 0, 0, 63, 1, 199, 0};
    std::copy(header, header + sizeof header, p.pcx.begin());
    p.pcx[65] = 1;
    p.pcx[66] = 64;  // 320 bytes a line
    p.pcx[67] = 1;
    std::mt19937 random(seed);
    for (int i = 0; i < 64000; ++i) {
        std::uint8_t v = std::uint8_t(random() % 256);
        if (i % 16 == 0) {  // a few short runs
            std::uint8_t n = std::uint8_t(2 + random() % 6);
            p.pcx.push_back(std::uint8_t(192 + n));
            p.pcx.push_back(v);
            i += n - 1;
            continue;
        }
        if (v >= 192) p.pcx.push_back(193);
        p.pcx.push_back(v);
    }
    p.pcx.push_back(12);
    for (int i = 0; i < 768; ++i) p.pcx.push_back(std::uint8_t(i * 7));
    return p;
}

constexpr int NOISY = 64;

// fondo.pcx alone, or the noisy pictures.
std::vector<Picture>& pictures(bool noise) {
    static std::vector<Picture> fondo(1), noisy_ones;
    if (noisy_ones.empty()) {
        fondo[0].pcx = read_file(TREDICI_PICTURES "/fondo.pcx");
        if (fondo[0].pcx.size() < 1024) std::abort();
        decode_pcx(fondo[0]);
        make_png(fondo[0]);
        const char* folder = std::getenv("TREDICI_BENCH_NOISE");
        for (int n = 0; n < NOISY; ++n) {
            noisy_ones.push_back(noisy(11u + unsigned(n)));
            Picture& p = noisy_ones.back();
            decode_pcx(p);
            make_png(p);
            if (!folder) continue;
            char name[4096];
            std::snprintf(name, sizeof name, "%s/noise-%02d.pcx", folder, n);
            if (std::FILE* f = std::fopen(name, "wb")) {
                std::fwrite(p.pcx.data(), 1, p.pcx.size(), f);
                std::fclose(f);
            }
        }
    }
    return noise ? noisy_ones : fondo;
}

void write_imm_of(benchmark::State& s, bool noise) {
    bench::screens();
    std::vector<Picture>& all = pictures(noise);
    std::size_t turn = 0;
    for (auto _ : s) {
        const Picture& p = all[turn++ % all.size()];
        write_imm(p.pcx.data() + 128, p.pcx.data() + p.pcx.size() - 768 - 1);  // to the marker, not decoded
        benchmark::ClobberMemory();
    }
}

void png_decode_of(benchmark::State& s, bool noise) {
    std::vector<Picture>& all = pictures(noise);
    std::vector<std::uint8_t> index(64000), colours(768);
    std::size_t turn = 0;
    for (auto _ : s) {
        const Picture& p = all[turn++ % all.size()];
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, p.png.data(), p.png.size())) s.SkipWithError("libpng");
        image.format = PNG_FORMAT_RGB_COLORMAP;
        if (!png_image_finish_read(&image, nullptr, index.data(), 320, colours.data())) s.SkipWithError("libpng");
        benchmark::DoNotOptimize(index.data());
    }
    // Each decodes to the picture its PCX holds.
    for (const Picture& p : all) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, p.png.data(), p.png.size());
        image.format = PNG_FORMAT_RGB_COLORMAP;
        if (!png_image_finish_read(&image, nullptr, index.data(), 320, colours.data()) || index != p.index)
            return s.SkipWithError("libpng decoded another picture");
    }
}

void BM_write_imm_fondo(benchmark::State& s) { write_imm_of(s, false); }
BENCHMARK(BM_write_imm_fondo);
void BM_write_imm_fondo_reference(benchmark::State& s) { png_decode_of(s, false); }
BENCHMARK(BM_write_imm_fondo_reference);
void BM_write_imm_noise(benchmark::State& s) { write_imm_of(s, true); }
BENCHMARK(BM_write_imm_noise);
void BM_write_imm_noise_reference(benchmark::State& s) { png_decode_of(s, true); }
BENCHMARK(BM_write_imm_noise_reference);

}  // namespace
