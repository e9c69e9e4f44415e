// Running a program binary headless in a folder, with settings.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status, -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out, err;
};

// Runs `binary` in `folder` with the environment variables `env` (NAME=value)
// added to a clean headless virtual-clock setting. `before` is shell text run
// first in the same shell (a limit, for instance); `args` go on the command line.
ProgramRun run_program(const std::string& binary, const std::string& folder, const std::vector<std::string>& env,
                       const std::string& before = "", const std::vector<std::string>& args = {});
