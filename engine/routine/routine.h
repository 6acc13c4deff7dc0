// Routines now live in engine/core; include "engine/core/routine.h". This
// forwarding header keeps files written against the old place building.
#pragma once
#include "engine/core/routine.h"
