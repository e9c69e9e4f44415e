#include "tests/run_program.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

ProgramRun run_program(const std::string& binary, const std::string& folder, const std::vector<std::string>& env,
                       const std::string& before, const std::vector<std::string>& args) {
    std::string cmd = "cd '" + folder + "' && " + before +
                      " exec env -u DISPLAY -u WAYLAND_DISPLAY TREDICI_HOST=headless TREDICI_CLOCK=virtual";
    for (auto& e : env) cmd += " '" + e + "'";
    // A program that never ends is a failure, not a stuck test run.
    cmd += " timeout -s KILL 120 '" + binary + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + folder + "/.out' 2>'" + folder + "/.err' </dev/null";
    ProgramRun r;
    int raw = std::system(cmd.c_str());
    // The shell reports a signal that ended the program as 128 + its number.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
    if (r.status > 128 && r.status < 128 + 65) {
        r.signal = r.status - 128;
        r.status = -1;
    }
    r.out = slurp(folder + "/.out");
    r.err = slurp(folder + "/.err");
    return r;
}
