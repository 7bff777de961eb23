// Name:        run.h
// Purpose:     The simulator's main loop: line, pacing, signals
// ============================================================================

#pragma once

#include "tools/lkt4sim/options.h"

namespace lkt4sim
{

/// Runs until SIGINT or SIGTERM, or a hang-up fault; returns the exit status.
int Run(const Options& options);

} // namespace lkt4sim
