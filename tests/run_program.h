// Running a program binary headless in a folder, with settings.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs `binary` in `folder` with the environment variables `env` (NAME=value)
// added to a clean headless virtual-clock setting.
ProgramRun run_program(const std::string& binary, const std::string& folder, const std::vector<std::string>& env);
