// The command line of every program and tool. Options are declared with what they take, then the
// whole line is read before anything is acted on: one bad argument makes the line an error. An
// option's value may follow it or be joined to it ("--frames 5" or "--frames=5"); an option is
// given once unless it is declared to repeat; --help (-h) and --version are built in. Every
// error has one wording, and a bad command line is exit status 2.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace args {

inline constexpr int usage_status = 2;

// A whole decimal number without sign or spaces, within [min, max].
bool parse_whole(const char* text, uint64_t min, uint64_t max, uint64_t& value);

// What --version prints: "PROGRAM (PACKAGE) VERSION", or "PROGRAM VERSION" for the program that
// bears the package's name.
std::string version_line(const std::string& program);

// The values of one option (or of an environment variable), read in order. Each reader returns
// false with the message kept when the value is missing or bad.
class Values {
public:
    // `name` names the option in messages; `joined` is a value given as "--name=VALUE".
    Values(std::string name, std::optional<std::string> joined, const char* const* rest, int count);

    // A whole number in [min, max].
    bool number(uint64_t min, uint64_t max, uint64_t& value);
    // A non-empty path; a separate value that looks like an option is refused.
    bool path(std::string& value);
    // One of `choices`, exactly; `index` is its position.
    bool choice(std::span<const char* const> choices, std::size_t& index);
    // Any value, which the caller checks itself; `what` says what is needed ("WIDTHxHEIGHT").
    bool text(const char* what, std::string& value);
    // Refuses a value the caller read: "NAME needs WHAT, not 'VALUE'".
    bool bad(const std::string& what, const std::string& value);

    // The option's name in later messages: "--png 3" once the frame is read.
    void rename(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }

    bool reject(const std::string& message);
    const std::string& message() const { return message_; }
    // Arguments taken after the option itself, and whether the joined value was read.
    int taken() const { return taken_; }
    bool joined_unread() const { return joined_.has_value() && !joined_read_; }

private:
    bool take(const char* what, std::string& value, bool& separate);

    std::string name_;
    std::optional<std::string> joined_;
    bool joined_read_ = false;
    const char* const* rest_;
    int count_;
    int taken_ = 0;
    std::string message_;
};

using Reader = std::function<bool(Values&)>;

enum class Action { run, help, version, error };

class Parser {
public:
    explicit Parser(std::string program);
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // An option without a value, which sets `value`.
    void flag(const std::string& name, bool& value);
    // An option with values, which `read` takes. A repeated one may be given several times.
    void option(const std::string& name, Reader read);
    void repeated(const std::string& name, Reader read);

    // Reads the arguments after the program's name. `run` unless --help or --version was given
    // (help wins), or an argument is bad; then message() says what is wrong.
    Action parse(int argc, const char* const* argv);
    // parse() for a program that prints `help` for --help: the exit status when it is answered
    // (the help or the version printed, status 0; the error printed, usage_status), nothing
    // when the program is to run.
    std::optional<int> answer(int argc, const char* const* argv, const std::string& help);
    // Whether an option was given.
    bool given(const std::string& name) const;

    // An environment variable read as an option's value (`value` from getenv): empty or unset
    // is as if not set, and `set` says which. On a bad value: false with the message kept.
    bool environment(const char* variable, const char* value, const Reader& read, bool& set);

    // Keeps a message of a later check; always false, so that a caller can `return p.reject()`.
    bool reject(const std::string& message);
    const std::string& message() const { return message_; }
    // "PROGRAM: MESSAGE (see PROGRAM --help)", the line a bad command line prints.
    std::string error_line() const;
    // Prints error_line() on standard error; returns usage_status.
    int fail() const;

private:
    struct Option {
        std::string name;
        Reader read;  // empty for a flag
        bool* flag = nullptr;
        bool repeats = false;
        bool given = false;
    };
    Option* find(const std::string& name);
    std::optional<Action> answer_first(int argc, const char* const* argv);

    std::string program_;
    std::vector<Option> options_;
    std::string message_;
    bool help_ = false;
    bool version_ = false;
};

}  // namespace args
