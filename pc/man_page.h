// The program's manual page (roff, for man), made from the same table as
// --help and the README's settings: nothing to keep in step by hand.
#pragma once

#include <string>

#include "pc/pc.h"

std::string man_page(const pc_program& program, const char* version);
