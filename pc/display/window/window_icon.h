// The window's icon: the program's own, the one its launcher shows.
#pragma once

#include <string>

struct SDL_Window;

// Sets it where the program has one (a demo, installed or in its build);
// leaves the window as it is otherwise.
void set_program_icon(SDL_Window* window, const std::string& program);
