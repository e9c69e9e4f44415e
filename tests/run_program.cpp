#include "tests/run_program.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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
    // Its output in files of this call's own: tests run side by side, and
    // many run their programs in the same folder.
    static std::atomic<int> calls{0};
    const std::string out = folder + "/.out-" + std::to_string(getpid()) + "-" + std::to_string(++calls);
    const std::string err = out + ".err";
    cmd += " >'" + out + "' 2>'" + err + "' </dev/null";
    ProgramRun r;
    int raw = std::system(cmd.c_str());
    // The shell reports a signal that ended the program as 128 + its number.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
    if (r.status > 128 && r.status < 128 + 65) {
        r.signal = r.status - 128;
        r.status = -1;
    }
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}
