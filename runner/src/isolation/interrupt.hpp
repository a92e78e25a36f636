#pragma once

#include "isolation/process.hpp"
#include "platform/stop.hpp"

namespace verdict::isolation {

using platform::end_by_interrupt;

// The platform's catcher on a pipe of its own; throws FatalError when the
// system gives none.
class InterruptCatcher : public platform::InterruptCatcher {
  public:
    InterruptCatcher() : platform::InterruptCatcher(make_pipe()) {}
};

}  // namespace verdict::isolation
