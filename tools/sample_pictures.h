// The sample pictures the programs load, made from code so that they are the
// same on every build.
#pragma once

#include "tools/pcx_codec.h"

namespace pictures {

// "fondo.pcx": six shaded balls in rows 0-32 and a foreground band (an
// aqueduct over hills, with openings of colour 0) in rows 58-199.
Picture make_fondo();

// "imm5.pcx": a 40 x 40 ball whose pixel values are trail-palette indices
// (and trail lengths in frames), and a ring at (200, 0) on colour 1.
Picture make_imm5();

// "vista.pcx": a full-screen landscape for the effects showcase.
Picture make_vista();

}  // namespace pictures
