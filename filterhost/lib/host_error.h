#pragma once

#include <stdexcept>
#include <string>

namespace fh {

// Every failure the filter host reports: one line of text for the user.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace fh
