// The few names the project's own libraries use across their boundary when
// they are built as shared objects (the hosts reach the PC's ending, its
// display interface and the output files). No installed header declares
// them. Everything is compiled with hidden visibility: apart from these, a
// shared library exports only what its public headers declare.
#pragma once

#define TREDICI_SHARED_WITHIN __attribute__((visibility("default")))
