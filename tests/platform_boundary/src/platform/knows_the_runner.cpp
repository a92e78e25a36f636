// The room reaching up into the runner.
#include "run/run.hpp"
