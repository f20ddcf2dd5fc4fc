/*
 * Defines the one shared instance of the run-wide state.
 */
#include "run_state.h"

RunWideState runwide;
