/*
 * Checks parse_script_call on calls it must read, with spacing, signs, both 32-bit limits and a
 * trailing ';', and on text it must refuse, then the signature integer_signature builds.
 */
#include "host_error.h"
#include "script_call.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptCall, ReadsNameAndArguments) {
    // The least int is spelt -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    struct Case {
        const char* text;
        const char* name;
        std::vector<int> args;
    } cases[] = {
        {"Config(1, 0, 0, 50, 150, 10, 40)", "Config", {1, 0, 0, 50, 150, 10, 40}},
        {"  Config ( -5 ,+3,2147483647 , -2147483648 ) ; ",
         "Config",
         {-5, 3, 2147483647, -2147483647 - 1}},
        {"Config()", "Config", {}},
    };
    for (const Case& c : cases) {
        fh::ScriptCall call = fh::parse_script_call(c.text);
        EXPECT_EQ(call.name, c.name) << c.text;
        EXPECT_EQ(call.args, c.args) << c.text;
    }
}

TEST(ScriptCall, RejectsWhatIsNoCall) {
    // 2147483648 and -2147483649 each lie one past the 32-bit range; the last text overflows even
    // 64 bits.
    for (const char* text :
         {"", "Config", "Config(1,", "Config(1 2)", "Config(2147483648)", "Config(-2147483649)",
          "Config(1) x", "(1)", "Config(a)", "Config(1,)", "Config(99999999999999999999999)"}) {
        EXPECT_THROW(fh::parse_script_call(text), fh::HostError) << text;
    }
}

TEST(ScriptCall, SignatureHasOneLetterPerArgument) {
    EXPECT_EQ(fh::integer_signature(0), "0");
    EXPECT_EQ(fh::integer_signature(3), "0iii");
}

} // namespace
