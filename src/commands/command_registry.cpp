/*
 * Keeps the commands in a map by name and splits a call in two: prepare finds the entry and reads
 * the arguments, and the function it returns runs the body later. A caller can therefore reject
 * bad input before choosing where to run the body, while invoke does both steps on the calling
 * thread. The map has no lock, so registration must be finished before other threads look commands
 * up.
 */
#include "commands/command_registry.h"

#include <stdexcept>

namespace vortixa::commands {

Error missing_argument_error(std::string_view command, std::string_view key) {
    return make_error(ErrorCode::InvalidArgument,
                      "command " + std::string(command) + " missing required key " + std::string(key));
}

Error invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason) {
    return make_error(ErrorCode::InvalidArgument, "invalid args `" + std::string(key) + "` for command `" +
                                                      std::string(command) + "`: " + std::string(reason));
}

void CommandRegistry::add_entry(std::string name, Entry entry) {
    // The name is copied into the map, not moved, because the message still needs it when emplace
    // refuses a duplicate. The entry registered first stays in place.
    if (!m_commands.emplace(name, std::move(entry)).second)
        throw std::logic_error("command registered twice: " + name);
}

Result<PreparedCommand> CommandRegistry::prepare(std::string_view name, const json::Json& arguments) const {
    const auto found = m_commands.find(name);
    if (found == m_commands.end())
        return make_error(ErrorCode::NotFound, "command " + std::string(name) + " not found");
    const auto& [command, entry] = *found;
    // Null passes on to read_arguments, where it has no keys: optional arguments come out empty
    // and a required one is reported missing.
    if (!arguments.is_object() && !arguments.is_null())
        return make_error(ErrorCode::InvalidArgument, "command " + command + " expects a JSON object of arguments");
    // The returned function owns the values read and a copy of the body, so it does not depend on
    // the JSON arguments staying alive.
    auto run = VORTIXA_TRY(entry.read_arguments(command, arguments));
    return PreparedCommand{entry.thread, std::move(run)};
}

Result<json::Json> CommandRegistry::invoke(std::string_view name, const json::Json& arguments) const {
    auto prepared = VORTIXA_TRY(prepare(name, arguments));
    return prepared.run();
}

bool CommandRegistry::contains(std::string_view name) const { return m_commands.find(name) != m_commands.end(); }

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> result;
    // The map yields the names sorted, not in order of registration.
    for (const auto& [name, entry] : m_commands)
        result.push_back(name);
    return result;
}

std::optional<ThreadClass> CommandRegistry::thread_class(std::string_view name) const {
    const auto found = m_commands.find(name);
    return found == m_commands.end() ? std::nullopt : std::optional<ThreadClass>(found->second.thread);
}

std::vector<std::string> CommandRegistry::argument_keys(std::string_view name) const {
    const auto found = m_commands.find(name);
    // An empty list stands for both an unknown name and a command without arguments; contains
    // tells them apart.
    return found == m_commands.end() ? std::vector<std::string>{} : found->second.keys;
}

}  // namespace vortixa::commands
