#pragma once

#include "common/json_reading.h"
#include "common/result.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vortixa::commands {

/// Where the transport runs a command body.
enum class ThreadClass {
    Main,      // on the main thread, in arrival order; may touch windows
    Async,     // as a task on the asynchronous runtime, one at a time in arrival order; may save the configuration
    Blocking,  // on the blocking worker pool
};

/// One argument of a command: its key in the argument object and, through T, how its value reads
/// (`json::Reader<T>`). An argument of type std::optional<T> may be absent or null; any other must be present.
template <typename T>
struct Arg {
    std::string key;
};

template <typename T>
Arg<T> arg(std::string key) {
    return Arg<T>{std::move(key)};
}

/// The answer to one command: its JSON value or one error. Command bodies, the transport and the page bridge all
/// pass this one type.
using CommandAnswer = Result<json::Json>;

/// A command whose arguments have been read, ready to run on its thread.
struct PreparedCommand {
    ThreadClass thread;
    std::function<CommandAnswer()> run;
};

/// The catalogue of native commands the pages call. Registration happens once at start-up; afterwards the
/// registry is only read, from any thread.
class CommandRegistry {
public:
    /// Registers a command. `body` takes the argument values in the order of `args` and answers one JSON value
    /// or one error text. Registering a name twice is a programming fault.
    template <typename Body, typename... Ts>
    void add(std::string name, ThreadClass thread, Body body, Arg<Ts>... args);

    /// Looks the command up and reads its arguments from `arguments` (a JSON object; null counts as an empty
    /// one). Errors: "command {name} not found" for an unknown name, "command {name} expects a JSON object of
    /// arguments" for another JSON type, "command {name} missing required key {key}" and
    /// "invalid args `{key}` for command `{name}`: {reason}" for arguments. Never runs the body.
    Result<PreparedCommand> prepare(std::string_view name, const json::Json& arguments) const;

    /// `prepare`, then runs the body on the calling thread.
    Result<json::Json> invoke(std::string_view name, const json::Json& arguments) const;

    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;
    /// The thread a registered command runs on; none for an unknown name.
    std::optional<ThreadClass> thread_class(std::string_view name) const;
    /// The argument keys of a registered command, in order.
    std::vector<std::string> argument_keys(std::string_view name) const;

private:
    struct Entry {
        ThreadClass thread;
        std::vector<std::string> keys;
        std::function<Result<std::function<Result<json::Json>()>>(const std::string& name, const json::Json& args)>
            read_arguments;
    };

    void add_entry(std::string name, Entry entry);

    template <typename T>
    static Result<T> read_argument(const std::string& command, const json::Json& arguments, const Arg<T>& arg);

    std::map<std::string, Entry, std::less<>> m_commands;
};

// Errors worded as the pages expect them.
Error missing_argument_error(std::string_view command, std::string_view key);
Error invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason);

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
Result<T> CommandRegistry::read_argument(const std::string& command, const json::Json& arguments, const Arg<T>& arg) {
    const auto found = arguments.is_object() ? arguments.find(arg.key) : arguments.end();
    if (!arguments.is_object() || found == arguments.end()) {
        if constexpr (IsOptional<T>::value)
            return T{};
        else
            return missing_argument_error(command, arg.key);
    }
    auto value = json::read<T>(*found, std::string());
    if (!value)
        return invalid_argument_error(command, arg.key, value.error().message);
    return value;
}

template <typename Body, typename... Ts>
void CommandRegistry::add(std::string name, ThreadClass thread, Body body, Arg<Ts>... args) {
    Entry entry;
    entry.thread = thread;
    entry.keys = {args.key...};
    entry.read_arguments = [body = std::move(body), args = std::make_tuple(std::move(args)...)](
                               const std::string& command,
                               const json::Json& arguments) -> Result<std::function<Result<json::Json>()>> {
        std::optional<Error> failure;
        std::tuple<std::optional<Ts>...> values;
        // Read in declaration order; the first failing argument is the one reported.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (([&] {
                 if (failure)
                     return;
                 auto value = read_argument(command, arguments, std::get<I>(args));
                 if (value)
                     std::get<I>(values) = std::move(value).value();
                 else
                     failure = value.release_error();
             }()),
             ...);
        }
        (std::index_sequence_for<Ts...>{});
        if (failure)
            return std::move(*failure);
        return std::function<Result<json::Json>()>([body, values = std::move(values)]() -> Result<json::Json> {
            return std::apply([&](const auto&... value) { return body(*value...); }, values);
        });
    };
    add_entry(std::move(name), std::move(entry));
}

}  // namespace vortixa::commands
