// Command-line parsing shared by the tools: flags with whole-number and path values, each flag
// at most once unless it is meant to repeat, and every bad argument named. A bad command line is
// exit status 2.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace args {

inline constexpr int usage_status = 2;

// A whole decimal number without sign or spaces, within [min, max].
bool parse_whole(const char* text, uint64_t min, uint64_t max, uint64_t& value);

class Parser {
public:
    Parser(const char* tool, int argc, char** argv) : tool_(tool), argc_(argc), argv_(argv) {}

    // Whether arguments remain; next() returns the next one (a flag) and moves past it.
    bool more() const { return next_ < argc_; }
    std::string next() { return argv_[next_++]; }

    // The value after `flag`: a whole number in [min, max], a non-empty path, or a flag given
    // for the second time. Each returns false and keeps the message when the argument is bad.
    bool number(const std::string& flag, uint64_t min, uint64_t max, uint64_t& value);
    bool path(const std::string& flag, std::string& value);
    bool once(const std::string& flag);

    // Keeps a message of its own; always false, so that a caller can `return p.reject(...)`.
    bool reject(const std::string& message);

    // Prints "TOOL: MESSAGE" and a pointer to --help on standard error; returns usage_status.
    int fail() const;

private:
    const char* tool_;
    int argc_;
    char** argv_;
    int next_ = 1;
    std::set<std::string> seen_;
    std::string message_;
};

}  // namespace args
