#include "tests/support.h"

#include <fstream>
#include <unistd.h>

void reset_engine_globals() {
    physicalscreen = virtualscreen = tempscreen = nullptr;
    width = height = 0;
    FIRE_HEIGHT = 1;
    MAX_HEIGHT = 128;
    star_first = 1;
}

void EngineTest::SetUp() {
    pc_test::reset();
    reset_engine_globals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/' || c == '<' || c == '>' || c == ' ') c = '_';
    dir = std::filesystem::temp_directory_path() / ("tredici-tests-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
}

void EngineTest::TearDown() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir);
    // The process's folder too, once its last test's folder is gone.
    std::error_code ignored;
    std::filesystem::remove(dir.parent_path(), ignored);
}

void EngineTest::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream o(file(name), std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void EngineTest::screens() {
    ASSERT_EQ(create_screen(2), 0);
    set_vga_mode();
}

std::array<std::uint8_t, 768> ramp_palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = std::uint8_t(i);
        p[3 * i + 1] = std::uint8_t(255 - i);
        p[3 * i + 2] = std::uint8_t(i / 2);
    }
    return p;
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> outs(const std::vector<pc_test::Event>& events) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> r;
    for (auto& e : events)
        if (e.kind == pc_test::Event::Out) r.emplace_back(e.port, e.value);
    return r;
}
