// Kept for programs that write #include <tavik.h>; new code includes
// <tavik/tavik.h>, which this only forwards to.
#pragma once

#include "tavik/tavik.h"
