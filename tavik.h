// Kept for programs that write #include <tavik.h>; new code includes
// <tavik/tavik.h>, which this only forwards to.
#pragma once

/// \file
/// The whole library, for programs that include <tavik.h>; forwards to tavik/tavik.h.

#include "tavik/tavik.h"
