// The programs' command line: --help, --version and an option for every
// setting of the table in pc/config.h, parsed with getopt_long.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct pc_program;

// The options given, as (name, value), for the machine's boot.
const std::vector<std::pair<std::string, std::string>>& command_line_options();

// The name the program gave pc_arguments, or null when it has not called it.
const char* arguments_program_name();

// The full --help text of a program.
std::string help_text(const pc_program& program);
