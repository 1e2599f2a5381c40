/*
 * Turns a table of commands into a call handler. dispatch_command finds a row by name, and
 * run_command reads the row's declared arguments, builds an Invocation and runs the body, either
 * on the calling thread or inside a blocking pool task. CommandArgs holds only the arguments the
 * row's readers found, and asking it for any other key goes to fail_fast. A body either returns
 * its result or, with answers_later, gets a callback that answers a shared copy of the call
 * whenever it runs.
 */
#include <frame/async_runtime.hpp>
#include <frame/command_table.hpp>
#include <frame/json.hpp>
#include <frame/startup.hpp>
#include <memory>

namespace frame {

CommandArgs::CommandArgs() : m_values(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
CommandArgs::CommandArgs(CommandArgs&&) noexcept = default;
CommandArgs& CommandArgs::operator=(CommandArgs&&) noexcept = default;
CommandArgs::~CommandArgs() = default;

// m_values is null only in a moved-from object, which therefore has no values.
const nlohmann::json& CommandArgs::value(std::string_view key) const {
    if (m_values)
        if (auto found = m_values->find(key); found != m_values->end())
            return *found;
    fail_fast("a command body asked for the argument " + std::string(key) + ", which its row does not read");
}

const std::string& CommandArgs::text(std::string_view key) const {
    // get_ref and get throw when the stored value has another type; inside run_body that exception
    // rejects the call.
    return value(key).get_ref<const std::string&>();
}

bool CommandArgs::boolean(std::string_view key) const {
    return value(key).get<bool>();
}

std::uint64_t CommandArgs::whole_number(std::string_view key) const {
    return value(key).get<std::uint64_t>();
}

std::int64_t CommandArgs::integer(std::string_view key) const {
    return value(key).get<std::int64_t>();
}

const nlohmann::json& CommandArgs::any(std::string_view key) const {
    return value(key);
}

bool CommandArgs::has(std::string_view key) const {
    return m_values && m_values->contains(key);
}

// Only an absent key falls back; a present key that is not a boolean still throws.
bool CommandArgs::boolean_or(std::string_view key, bool fallback) const {
    return has(key) ? boolean(key) : fallback;
}

const nlohmann::json& CommandArgs::object(std::string_view key) const {
    return value(key);
}

const nlohmann::json& CommandArgs::array(std::string_view key) const {
    return value(key);
}

// Each reader is checked by find_arg in table order, and the first error ends the read with
// nothing taken from args. Only the readers whose argument find_arg reports present are kept.
Result<CommandArgs> CommandArgs::read(const std::vector<ArgReader>& readers, nlohmann::json args,
                                      std::string_view command) {
    std::vector<const ArgReader*> present;
    for (const auto& reader : readers) {
        auto found = find_arg(args, reader, command);
        if (!found)
            return fail(std::move(found.error()));
        if (*found)
            present.push_back(&reader);
    }
    CommandArgs read_args;
    // Values are moved out only after every reader has passed. A key named by two readers is moved
    // once, since a second move would store the null it left behind.
    for (const ArgReader* reader : present)
        if (!read_args.m_values->contains(reader->key))
            (*read_args.m_values)[reader->key] = std::move(args[reader->key]);
    return read_args;
}

namespace {

// Runs a body. One that throws rejects its call instead of ending the program (a file larger than memory makes
// reading it run out of memory).
Result<nlohmann::json> run_body(const Command& command, Invocation& invocation) {
    try {
        return command.body(invocation);
    } catch (const std::exception& error) {
        return fail(exception_text(error));
    }
}

// Reads the arguments, runs the body and answers the call (a body that answers later takes the call along).
void run_command(const Command& command, App app, CommandCall& call) {
    // take_args empties the call, so from here on call.args() reads null.
    auto args = CommandArgs::read(command.args, call.take_args(), call.command());
    if (!args) {
        call.reject(std::move(args.error()));
        return;
    }
    Invocation invocation{app, call.window_label(), std::move(*args)};
    // The callback holds a shared copy of the call. If every copy of the callback is dropped
    // without running, the last copy's destructor rejects the call.
    if (command.answers_later) {
        auto owned = std::make_shared<CommandCall>(std::move(call));
        command.answers_later(invocation, [owned](Result<nlohmann::json> outcome) { owned->answer(std::move(outcome)); });
        return;
    }
    call.answer(run_body(command, invocation));
}

} // namespace

bool dispatch_command(const CommandTable& table, App& app, CommandCall& call) {
    // The first row whose name equals the command wins.
    const Command* matched = nullptr;
    for (const auto& command : table) {
        if (command.name == call.command()) {
            matched = &command;
            break;
        }
    }
    // False tells the caller that no row matched, and the call is left untouched for it to handle.
    if (!matched)
        return false;
    if (matched->runs_on == RunsOn::MainThread) {
        run_command(*matched, app, call);
        return true;
    }
    // The whole call moves, unread, into a task on the pool; the frame carries its answer to the page.
    auto owned = std::make_shared<CommandCall>(std::move(call));
    // The matched row is copied into the task, and the task answers the call from the pool thread
    // through run_command.
    spawn_blocking([command = *matched, app, owned] { run_command(command, app, *owned); });
    return true;
}

CommandHandler command_handler(CommandTable table) {
    // Every copy of the handler shares this one table instead of copying it.
    auto shared = std::make_shared<const CommandTable>(std::move(table));
    return [shared](App& app, CommandCall& call) { return dispatch_command(*shared, app, call); };
}

} // namespace frame
