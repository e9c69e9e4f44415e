// The folder the running program's file is in (from /proc/self/exe), for
// what lies beside it: its icon, the video recorder's module. Empty where
// the system does not say.
#pragma once

#include <string>

std::string program_folder();
