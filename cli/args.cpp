/*
 * Matches a command line against a table of declared options. parse() finds each argument's option
 * by name and hands that option's reader a Values, which offers the joined value first and then
 * the arguments that follow. The reader pulls as many as it needs, and parse() skips the number
 * Values counted. A failure travels as false with its message kept, copied from Values to Parser,
 * until fail() prints it. Options must be declared before parse(), and the marks of what was given
 * are not cleared between calls.
 */
#include "cli/args.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace args {

namespace {

std::string takes_no_value(const std::string& name, const std::string& arg)
{
    return name + " takes no value: '" + arg + "'";
}

}  // namespace

bool parse_whole(const char* text, uint64_t min, uint64_t max, uint64_t& value)
{
    // strtoull would itself skip leading spaces and accept a sign, turning "-1" into a huge
    // number, so the first character must be a digit. This also refuses empty text.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    // strtoull reports overflow through errno and leaves it alone on success, so an older error
    // would otherwise refuse a good number. `value` is written only once every check has passed:
    // "5x" fails because parsing stops at the x.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < min || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

std::string version_line(const std::string& program)
{
    const std::string package = DEMO_PACKAGE;
    return program + (program == package ? "" : " (" + package + ")") + " " + DEMO_VERSION;
}

// `rest` is kept as a pointer, not copied, so the argument array must outlive this object. It may
// be null when `count` is 0.
Values::Values(std::string name, std::optional<std::string> joined, const char* const* rest,
               int count)
    : name_(std::move(name)), joined_(std::move(joined)), rest_(rest), count_(count)
{
}

// The one source of values for every reader. With "--size=3 4" the first call gives 3 from the
// joined part and the second gives 4 from the arguments; `separate` tells path() which kind it
// got.
bool Values::take(const char* what, std::string& value, bool& separate)
{
    if (joined_.has_value() && !joined_read_) {
        joined_read_ = true;
        separate = false;
        value = *joined_;
        return true;
    }
    if (taken_ < count_) {
        separate = true;
        value = rest_[taken_++];
        return true;
    }
    return reject(name_ + " needs " + what);
}

bool Values::number(uint64_t min, uint64_t max, uint64_t& value)
{
    const std::string what =
        "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    std::string text;
    bool separate = false;
    if (!take(what.c_str(), text, separate)) {
        return false;
    }
    return parse_whole(text.c_str(), min, max, value) || bad(what, text);
}

bool Values::path(std::string& value)
{
    bool separate = false;
    if (!take("a path", value, separate)) {
        return false;
    }
    // A joined value can be empty, as in "--anim=", and so can a quoted empty argument.
    if (value.empty()) {
        return reject(name_ + " needs a path");
    }
    // "--anim --hash" is far more likely a missing path than a file named "--hash".
    if (separate && value.size() > 1 && value[0] == '-') {
        return reject(name_ + " needs a path, not '" + value + "'; write ./" + value +
                      " for a file of that name");
    }
    return true;
}

bool Values::choice(std::span<const char* const> choices, std::size_t& index)
{
    std::string what;
    std::size_t i = 0;
    for (const char* c : choices) {
        // The separator depends on the position: three choices a, b and c read "a, b or c", two
        // read "a or b".
        what += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + std::string(c);
        ++i;
    }
    std::string text;
    bool separate = false;
    if (!take(what.c_str(), text, separate)) {
        return false;
    }
    i = 0;
    for (const char* c : choices) {
        if (text == c) {
            index = i;
            return true;
        }
        ++i;
    }
    return bad(what, text);
}

bool Values::text(const char* what, std::string& value)
{
    bool separate = false;
    return take(what, value, separate);
}

bool Values::bad(const std::string& what, const std::string& value)
{
    return reject(name_ + " needs " + what + ", not '" + value + "'");
}

bool Values::reject(const std::string& message)
{
    message_ = message;
    return false;
}

void Parser::flag(const std::string& name, bool& value)
{
    // The address of `value` is kept and written during parse(), so the variable must still exist
    // then. The non-null pointer is also how parse() tells a flag from an option with a reader.
    options_.push_back(Option{name, {}, &value});
}

void Parser::option(const std::string& name, Reader read)
{
    options_.push_back(Option{name, std::move(read)});
}

void Parser::repeated(const std::string& name, Reader read)
{
    options_.push_back(Option{name, std::move(read), nullptr, true});
}

// The result points into the vector, so declaring another option may invalidate it.
Parser::Option* Parser::find(const std::string& name)
{
    for (Option& option : options_) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool Parser::given(const std::string& name) const
{
    for (const Option& option : options_) {
        if (option.name == name) {
            return option.given;
        }
    }
    return false;
}

// With --help or --version anywhere, the other options' values are not read: only the options
// themselves must be known and given once, so that `--version --frames 5` answers whatever the
// range of --frames.
std::optional<Action> Parser::answer_first(int argc, const char* const* argv)
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Which arguments are values is not known here, so a "--help" standing where another
        // option's value would be counts too.
        help = help || arg == "--help" || arg == "-h";
        version = version || arg == "--version";
    }
    if (!help && !version) {
        // Nothing has been marked as given yet, so parse() can start its own duplicate check from
        // the beginning.
        return std::nullopt;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 && arg != "-h") {
            continue;  // a value
        }
        // Without an '=' find gives npos and substr keeps the whole argument; "--frames=5" becomes
        // "--frames".
        const std::string name = arg == "-h" ? "--help" : arg.substr(0, arg.find('='));
        Option* option = find(name);
        if (option == nullptr) {
            reject("unknown option '" + arg + "'");
            return Action::error;
        }
        if (option->given && !option->repeats) {
            reject(name + " is given more than once");
            return Action::error;
        }
        option->given = true;
    }
    return help ? Action::help : Action::version;
}

Action Parser::parse(int argc, const char* const* argv)
{
    if (const std::optional<Action> first = answer_first(argc, argv)) {
        return *first;
    }
    for (int i = 1; i < argc;) {
        const std::string arg = argv[i++];
        std::string name = arg == "-h" ? "--help" : arg;
        std::optional<std::string> joined;
        const std::string::size_type equals = arg.find('=');
        // Only arguments starting with "--" are split, and at the first '=': "--out=a=b" gives the
        // value "a=b".
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            joined = arg.substr(equals + 1);
        }
        Option* option = find(name);
        if (option == nullptr) {
            reject(
                (arg.size() > 1 && arg[0] == '-' ? "unknown option '" : "unexpected argument '") +
                arg + "'");
            return Action::error;
        }
        if (option->given && !option->repeats) {
            reject(name + " is given more than once");
            return Action::error;
        }
        option->given = true;
        if (option->flag != nullptr) {
            if (joined.has_value()) {
                reject(takes_no_value(name, arg));
                return Action::error;
            }
            *option->flag = true;
            continue;
        }
        // `i` is already past the option, so the reader sees everything after it and decides how
        // much to take. For "--frames 5 --hash" it takes one, and the loop goes on at "--hash".
        Values values(name, joined, argv + i, argc - i);
        if (!option->read(values)) {
            reject(values.message());
            return Action::error;
        }
        // A reader may succeed without asking for a value; a joined one left over is then an error
        // rather than being silently dropped.
        if (values.joined_unread()) {
            reject(takes_no_value(name, arg));
            return Action::error;
        }
        i += values.taken();
    }
    return help_ ? Action::help : version_ ? Action::version : Action::run;
}

Parser::Parser(std::string program) : program_(std::move(program))
{
    // The built-ins are ordinary flags, so find() knows them and giving one twice is refused like
    // any other.
    flag("--help", help_);
    flag("--version", version_);
}

std::optional<int> Parser::answer(int argc, const char* const* argv, const std::string& help)
{
    switch (parse(argc, argv)) {
        case Action::error:
            return fail();
        case Action::help:
            std::fputs(help.c_str(), stdout);
            return 0;
        case Action::version:
            std::puts(version_line(program_).c_str());
            return 0;
        case Action::run:
            break;
    }
    return std::nullopt;
}

bool Parser::environment(const char* variable, const char* value, const Reader& read, bool& set)
{
    set = value != nullptr && *value != '\0';
    if (!set) {
        return true;
    }
    // The variable's text goes in as the joined value with no arguments behind it, so a reader
    // that asks for a second value fails. `set` stays true when the value is bad.
    Values values(variable, std::string(value), nullptr, 0);
    return read(values) || reject(values.message());
}

bool Parser::reject(const std::string& message)
{
    message_ = message;
    return false;
}

std::string Parser::error_line() const
{
    return program_ + ": " + message_ + " (see " + program_ + " --help)";
}

int Parser::fail() const
{
    std::fprintf(stderr, "%s\n", error_line().c_str());
    return usage_status;
}

}  // namespace args
