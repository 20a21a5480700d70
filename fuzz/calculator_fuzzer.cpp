// Drives the calculator's number helpers and ratewise-cli's command-line handling with
// fuzzer-chosen texts. Besides the sanitizers' findings, a broken promise of the helpers (a NaN
// read from text, a malformed number written, an exit status or message of the wrong shape)
// stops the run.
#include "cli_options.h"
#include "cli_run.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// FormatNumber writes plain positional text: digits, at most one '.', an optional leading '-',
// no more than 15 significant digits and no trailing fraction zeros.
void check_formatted(double x, const std::string& text) {
    if (std::isnan(x)) return require(text == "nan", "NaN is written as nan");
    if (std::isinf(x)) return require(text == (x < 0 ? "-inf" : "inf"), "infinity text");
    require(!text.empty(), "a number gives some text");
    std::string_view body = text;
    if (body.front() == '-') body.remove_prefix(1);
    require(!body.empty() && body.find_first_not_of("0123456789.") == std::string_view::npos,
            "only digits and '.'");
    const size_t dot = body.find('.');
    require(dot == std::string_view::npos || (body.find('.', dot + 1) == std::string_view::npos &&
                                              dot > 0 && body.back() != '0' && body.back() != '.'),
            "one '.' with digits on both sides and no trailing zeros");
    std::string digits;
    for (char c : body)
        if (c != '.') digits.push_back(c);
    const size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos) {
        std::string significant = digits.substr(first);
        if (dot == std::string_view::npos)
            while (!significant.empty() && significant.back() == '0')
                significant.pop_back();
        require(significant.size() <= 15, "at most 15 significant digits");
    }
    // Values a calculator box holds read back within the 15 digits written.
    const double a = std::fabs(x);
    if (a >= 1e-5 && a <= 1e15) {
        const double back = ratewise::ParseNumber(text);
        require(std::fabs(back - x) <= a * 1e-13, "the text reads back as the number");
    }
}

void fuzz_numbers(std::string_view text, const std::uint8_t* raw, size_t size) {
    const double value = ratewise::ParseNumber(text);
    require(!std::isnan(value), "text never reads as NaN");
    check_formatted(value, ratewise::FormatNumber(value));
    (void)ratewise::ParseInteger(text);

    if (size >= sizeof(double)) {
        double x;
        std::memcpy(&x, raw, sizeof x);
        check_formatted(x, ratewise::FormatNumber(x));
        const double rounded = ratewise::RoundHalfEven(x);
        if (std::isfinite(x)) {
            require(rounded == std::floor(rounded), "rounding gives a whole number");
            require(std::fabs(rounded - x) <= 0.5, "rounding moves by at most a half");
        }
    }
}

// Arguments are the input split at NUL bytes (at most a dozen).
void fuzz_command_line(std::string_view text) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= text.size() && args.size() < 12) {
        const size_t end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string out, err, report;
    const ratewise_cli::CliSinks io{[&](std::string_view s) { out += s; },
                                    [&](std::string_view s) { err += s; },
                                    [&](const std::string&, std::string_view bytes, std::string&) {
                                        report.assign(bytes); // never written to disk here
                                        return true;
                                    }};
    const int status = ratewise_cli::RunCommandLine(args, io);
    require(status == 0 || status == 1 || status == 2, "exit status 0, 1 or 2");
    if (status == 0) {
        require(err.empty() && !out.empty() && out.back() == '\n', "results end in a line end");
    } else {
        require(out.empty() && starts_with(err, "ratewise-cli: "), "failures name the program");
        const size_t line_end = err.find('\n');
        require(line_end != std::string::npos, "the reason is a whole line");
        if (status == 1)
            require(line_end + 1 == err.size(), "a missing result is one line");
        else
            require(err.substr(line_end + 1) == ratewise_cli::UsageText(),
                    "a bad command line is answered with the usage");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        fuzz_command_line(text);
    else
        fuzz_numbers(text, data + 1, size - 1);
    return 0;
}
