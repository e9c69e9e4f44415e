// The VGA adapter as mode 13h programs see it: display memory, the DAC and
// its three-step data cycle, the pixel mask and the mode set by the BIOS.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/frame.h"

class Vga {
public:
    static constexpr std::uint16_t MASK = 0x3C6, READ_INDEX = 0x3C7, WRITE_INDEX = 0x3C8, DATA = 0x3C9, STATUS = 0x3DA;

    void reset();
    // BIOS int 10h AH=00h: mode in the low 7 bits; bit 7 keeps display memory.
    void set_mode(std::uint8_t al);
    int mode() const { return mode_; }

    // In line: palette work is port writes by the thousand.
    void out(std::uint16_t port, std::uint8_t value) {
        if (port == DATA) return write_data(value);  // the most of them: tested first
        // clang-format off
        switch (port) {
        case MASK: mask_ = value; break;
        case WRITE_INDEX:
            write_index_ = value;
            write_step_ = 0;
            reading_ = false;
            break;
        case READ_INDEX:
            read_index_ = value;
            read_step_ = 0;
            reading_ = true;
            break;
        default: break;
        }
        // clang-format on
    }
    void write_data(std::uint8_t value) {
        // The DAC keeps six bits of each component, as the hardware does.
        const unsigned at = 8 * unsigned(write_step_);
        const std::uint32_t latch = (latch_ & ~(0xFFu << at)) | std::uint32_t(value & 0x3F) << at;
        latch_ = latch;
        if (++write_step_ == 3) {
            // From the register, not from the latch's bytes just stored.
            auto& e = dac_[write_index_];
            e[0] = std::uint8_t(latch);
            e[1] = std::uint8_t(latch >> 8);
            e[2] = std::uint8_t(latch >> 16);
            rgb_stale_ = true;
            ++write_index_;
            write_step_ = 0;
        }
    }
    // The DAC in bulk, each entry as its port writes leave it and the
    // registers as the last of them leaves them:
    // `count` entries from `first` on, each mask FFh, the write index, then
    // its three components (6 bits kept);
    void write_entries(std::uint8_t first, const std::uint8_t* rgb, int count);
    // `count` entries from `first` on, each read (mask FFh, the read index,
    // three reads) and written again (mask, write index, three writes) with
    // every component one less, down to 0.
    // `latch` false: the latch is left for the caller's next entry to set
    // (working it out reads the last entry, which waits on earlier stores).
    void fade_entries(std::uint8_t first, int count, bool latch = true);
    // One entry so faded, `visits` times, that was `was` (the caller read it
    // before stores that would hold the read up); the registers as the
    // calls leave them.
    void fade_entry(std::uint8_t index, const std::array<std::uint8_t, 3>& was, int visits);
    // Reads of every port but the status register, which the machine answers.
    std::uint8_t in(std::uint16_t port);

    std::uint8_t* memory() { return memory_.data(); }
    std::array<std::uint8_t, 3> dac(int index) const { return dac_[index & 0xFF]; }
    std::uint8_t mask() const { return mask_; }

    // Every DAC register in words, for tests that compare two ways of
    // reaching one state (the indices, the steps, the state bit, the latch).
    std::string registers() const;
    // Turns display memory and the DAC into a picture.
    void scanout(Frame& frame) const;

private:
    alignas(4096) std::array<std::uint8_t, 65536> memory_{};
    std::array<std::array<std::uint8_t, 3>, 256> dac_{};
    std::uint8_t mask_ = 0xFF;
    int mode_ = 3;
    // DAC cycle: the index being written or read, which of r, g, b is next,
    // and the components latched by a write until the third arrives.
    std::uint8_t write_index_ = 0, read_index_ = 0;
    int write_step_ = 0, read_step_ = 0;
    bool reading_ = false;
    std::uint32_t latch_ = 0;  // r, g and b in its low three bytes, as one word
    void set_latch(const std::array<std::uint8_t, 3>& c) { latch_ = c[0] | c[1] << 8 | std::uint32_t(c[2]) << 16; }
    // The registers as a fade's calls leave them, `last` the last entry read and written.
    void faded_up_to(std::uint8_t last);
    // The DAC in 8-bit components, worked out again only after it changed.
    mutable std::array<std::uint8_t, 768> rgb_{};
    mutable bool rgb_stale_ = true;
};

// The 256 colours the BIOS loads on a switch to mode 13h, 6-bit components.
std::array<std::array<std::uint8_t, 3>, 256> bios_default_palette();
