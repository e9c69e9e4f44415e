// Screenshots where people look for them: the pictures folder's tredici
// folder (XDG), made when needed, unless a folder is named. Two new files a
// shot, never replacing one: the indexed picture and an enlarged copy of the
// shape the window shows.
#pragma once

#include <string>

#include "pc/frame.h"

// The folder screenshots go to when none is named.
std::string default_screenshot_folder();

// Saves `frame` as PROGRAM-shot-NNN.png and PROGRAM-shot-NNN-4x3.png (or
// -16x10.png with square pixels). `name` is the first file's path.
// With `crt`, the enlarged copy is in the CRT look (the indexed one stays as it is).
bool save_screenshot(const std::string& folder, const std::string& program, const Frame& frame, bool square,
                     std::string& name, std::string& error, bool crt = false);
