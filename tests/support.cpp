/*
 * Gives each engine test a PC in its start state and an empty folder to run in, and takes the
 * folder away afterwards. SetUp fills dir, which write depends on, and keeps the former working
 * folder for TearDown to return to. The free functions at the end share none of this state.
 */
#include "tests/support.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "kernels/vector_paths.h"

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
    // Parameterised tests have a slash in their names, which would nest folders and leave
    // dir.parent_path() in TearDown short of the process's folder.
    for (char& c : name)
        if (c == '/' || c == '<' || c == '>' || c == ' ') c = '_';
    dir = std::filesystem::temp_directory_path() / ("tredici-tests-" + std::to_string(::getpid())) / name;
    // A folder left by an earlier process with the same id would bring old files into this test.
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
    // remove takes only an empty folder; otherwise the error lands in ignored rather than in an
    // exception.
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

void say_vector_paths_checked(const char* what) {
    std::string checked, not_here;
    // The enumerators count as a rising scale: those up to best_vector_path() are listed as
    // checked, the rest as not here.
    for (int p = 1; p <= int(VectorPath::Avx512); ++p) {
        std::string& list = p <= int(best_vector_path()) ? checked : not_here;
        list += (list.empty() ? "" : ", ") + std::string(vector_path_name(VectorPath(p)));
    }
    std::printf("%s: checked against the portable loop on %s%s%s\n", what,
                checked.empty() ? "no vector path" : checked.c_str(),
                not_here.empty() ? "" : "; not on this CPU, so not checked: ", not_here.c_str());
}
