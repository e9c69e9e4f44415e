// A fresh PC and engine for each test, and small fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "pc/pc.h"
#include "pc/testing.h"
#include "tools/pcx_codec.h"

// Engine globals back to their start values (the buffers belong to the PC's
// heap, which a reset empties).
void reset_engine_globals();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A folder of its own for the test's files; the test runs inside it.
    std::filesystem::path dir;
    std::string file(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // Screens ready: create_screen(2) and mode 13h.
    void screens();

private:
    std::filesystem::path previous_;
};

// A palette whose entry i is (i, 255 - i, i / 2) in file form.
std::array<std::uint8_t, 768> ramp_palette();
// Says which vector paths a test checked against the portable loop (all
// this machine has) and which it could not (the CPU has them not): a
// narrower machine says so rather than passing in silence.
void say_vector_paths_checked(const char* what);
// The out-events of the trace, as "port=value" pairs.
std::vector<std::pair<std::uint16_t, std::uint16_t>> outs(const std::vector<pc_test::Event>& events);
