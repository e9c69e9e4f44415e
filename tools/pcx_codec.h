// PCX pictures for the picture tool and the tests: encoding, a full decoder
// that honours bytesperline, and a report on whether the engine can show a
// file as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;         // width x height palette indices
    std::array<std::uint8_t, 768> palette{};  // 8-bit components
    std::uint8_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

Picture blank(int width, int height);

// The engine's kind of file: id 10, version 5, rle 1, bpp 8, one plane, the
// 0x0C marker and the palette last. `pad` extra bytes per scan line make a
// file like those of programs that round lines up to an even length.
std::vector<std::uint8_t> encode_pcx(const Picture& p, int pad = 0);
// Run-length codes for a line, runs of up to 63.
void encode_run_length(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out);

struct Header {
    int id, version, rle, bpp, xstart, ystart, xend, yend, planes, bytesperline, paltype;
};
bool parse_header(const std::vector<std::uint8_t>& file, Header& h);

// Decodes any 8-bit single-plane PCX with a 256-colour palette; on failure
// returns false with the reason.
bool decode_pcx(const std::vector<std::uint8_t>& file, Picture& out, std::string& error);

// The most bytes `n` bytes of run-length data can code: 63 for every two
// (a run), one for a byte left over.
constexpr std::uint64_t most_coded(std::uint64_t n) { return 63 * (n / 2) + n % 2; }
// Whether the run-length data in file[from, to) codes at least `wanted`
// bytes, counted without keeping them, so that nothing is allocated for a
// picture whose data ends early; else false with the reason.
bool codes_at_least(const std::vector<std::uint8_t>& file, std::size_t from, std::size_t to, std::uint64_t wanted,
                    std::string& error);

// What the engine makes of the file: empty when it shows as it stands,
// otherwise one line per problem.
std::vector<std::string> engine_problems(const std::vector<std::uint8_t>& file);
std::string describe(const std::vector<std::uint8_t>& file);

// Input files: plain files only (never a device or FIFO, which could block
// or never end), of a size a picture can have. The largest picture the tool
// writes (4096 x 4096, every pixel coded as a run of one) is 32 MiB.
constexpr long long MAX_INPUT_BYTES = 64LL << 20;
// Empty when `path` can be read as a picture, else why not.
std::string input_problem(const std::string& path, int* fd_out = nullptr);
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error = nullptr);
// Complete or not at all (see files/output_file.h); `error` names the file.
// "-" is standard output (refused when it is a terminal).
bool write_file(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);

}  // namespace pictures
