// A script line such as "Config(1, 0, -5)": the function name and its integer arguments.
#pragma once

#include <string>
#include <vector>

namespace fh {

struct ScriptCall {
    std::string name;
    std::vector<int> args;
};

// Throws HostError with a readable reason when the text is no such call or a number does not
// fit in 32 bits. Spaces may stand around names, numbers and punctuation; a trailing ';' is
// allowed.
ScriptCall parse_script_call(const std::string& text);

// The argument signature a call with `count` integer arguments needs: "0" then one "i" each.
std::string integer_signature(size_t count);

} // namespace fh
