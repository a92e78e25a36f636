#pragma once

#include <memory>

#include "events/listener.hpp"

namespace verdict {

// The listeners a user added, behind one listener of the run that turns each
// event into the public values; it also keeps the results of the run.
[[nodiscard]] std::unique_ptr<Listener> make_public_listener();

}  // namespace verdict
