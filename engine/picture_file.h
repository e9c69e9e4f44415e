// Opening a PCX picture for the loaders: the checks that keep a bad file
// from making them read or write outside their buffers.
#pragma once

#include <cstdint>
#include <cstdio>

namespace engine_detail {

// Header, at least one data byte or the marker, and the 768-byte palette.
constexpr long MIN_PICTURE_BYTES = 128 + 1 + 768;
// The loaders' buffer size is 32-bit: a larger file is refused, not wrapped.
// (long long: where long is 32-bit, as in the browser, this does not fit it.)
constexpr long long MAX_PICTURE_BYTES = 0xFFFFFFFFLL;

struct PictureFile {
    std::FILE* file = nullptr;
    std::uint32_t size = 0;
};

// Opens `name` and measures it. A file that cannot be opened, or that is too
// short to hold a picture, yields no file: the loader's missing-file message
// is printed (and, for a short file, a line on stderr saying why).
PictureFile open_picture(const char* name);

// Reads `count` bytes at `offset`; false on a short read.
bool read_at(std::FILE* f, long offset, void* into, std::size_t count);

// The run-length data and marker, read whole into a heap buffer of size - 896
// bytes, and the file-form palette. The buffer is null when the heap is
// exhausted (the loader's message has been printed) or the read failed.
struct PictureData {
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;  // bytes in data, the marker last
    char palette[768];
};
bool read_picture(const PictureFile& pf, const char* name, PictureData& out);

}  // namespace engine_detail
