/*
 * Walks the argument vector once through a cursor that starts after the program name. A failed
 * check stores its message and returns false up the call chain, and the caller then ends with
 * fail(), which prints the stored message.
 */
#include "tools/args.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace args {

bool parse_whole(const char* text, uint64_t min, uint64_t max, uint64_t& value)
{
    // strtoull itself would skip leading spaces and accept a sign, turning "-1" into a huge value,
    // so the first character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    // strtoull sets errno on overflow but never clears it.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

bool Parser::number(const std::string& flag, uint64_t min, uint64_t max, uint64_t& value)
{
    const char* text = more() ? argv_[next_] : nullptr;
    if (!parse_whole(text, min, max, value)) {
        const std::string range = std::to_string(min) + " to " + std::to_string(max);
        return reject(flag + " needs a whole number from " + range +
                      (text == nullptr ? std::string() : ", not '" + std::string(text) + "'"));
    }
    // The cursor moves only past an accepted value.
    ++next_;
    return true;
}

bool Parser::path(const std::string& flag, std::string& value)
{
    if (!more() || argv_[next_][0] == '\0') {
        return reject(flag + " needs a path");
    }
    value = argv_[next_++];
    return true;
}

bool Parser::once(const std::string& flag)
{
    if (!seen_.insert(flag).second) {
        return reject(flag + " is given more than once");
    }
    return true;
}

bool Parser::reject(const std::string& message)
{
    message_ = message;
    return false;
}

int Parser::fail() const
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", tool_, message_.c_str(),
                 tool_);
    return usage_status;
}

}  // namespace args
