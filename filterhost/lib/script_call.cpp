/*
 * Parses one script line of the form name(int, int, ...) with an optional trailing ';' into a
 * ScriptCall. Reader walks the text by position and skips whitespace before each token. Any
 * mismatch throws HostError quoting the whole line. integer_signature builds the signature string
 * for a call with that many integer arguments.
 */
#include "script_call.h"

#include "host_error.h"

#include <cctype>
#include <climits>

namespace fh {
namespace {

// Holds a reference to the text, so the string must outlive the Reader.
class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}
    void skip_spaces() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    bool accept(char c) {
        skip_spaces();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Returns an empty string when no name character is at the position; callers check for that.
    std::string name() {
        skip_spaces();
        size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    int integer() {
        skip_spaces();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+'))
            negative = text_[pos_++] == '-';
        if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_])))
            fail("a number was expected");
        long long value = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
            // The limit is INT_MAX + 1 so that -2147483648 can be read, and it also stops long
            // digit runs before they overflow long long; e.g. 2147483648 passes here and is
            // rejected after the sign is applied.
            if (value > static_cast<long long>(INT_MAX) + 1) fail("a number is out of range");
        }
        if (negative) value = -value;
        if (value > INT_MAX) fail("a number is out of range");
        return static_cast<int>(value);
    }
    bool at_end() {
        skip_spaces();
        return pos_ == text_.size();
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw HostError("cannot read script line \"" + text_ + "\": " + why);
    }

  private:
    const std::string& text_;
    size_t pos_ = 0;
};

} // namespace

ScriptCall parse_script_call(const std::string& text) {
    Reader reader(text);
    ScriptCall call;
    call.name = reader.name();
    if (call.name.empty()) reader.fail("a function name was expected");
    if (!reader.accept('(')) reader.fail("'(' was expected");
    // An immediate ')' means no arguments; otherwise at least one integer is required, so "f(,)"
    // and "f(1,)" both fail.
    if (!reader.accept(')')) {
        do {
            call.args.push_back(reader.integer());
        } while (reader.accept(','));
        if (!reader.accept(')')) reader.fail("',' or ')' was expected");
    }
    // A trailing ';' is optional.
    reader.accept(';');
    if (!reader.at_end()) reader.fail("text follows the call");
    return call;
}

std::string integer_signature(size_t count) {
    // E.g. count 2 gives "0ii": a leading '0', then one 'i' per argument.
    std::string signature(count + 1, 'i');
    signature[0] = '0';
    return signature;
}

} // namespace fh
