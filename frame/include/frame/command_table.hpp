#pragma once
// Commands as a table: exact names in a fixed order, each with the argument keys it reads and its body. The
// frame matches the name, reads the arguments in table order (the first failing key rejects the call before
// the body runs), runs the body and answers its value or its text. A program's own commands and the frame's
// operations ("window|show", "fs|read_dir", ...) are tables of the same kind.
#include <frame/app.hpp>
#include <frame/command_args.hpp>
#include <nlohmann/json_fwd.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The arguments of one call, each of the kind its row names and present unless the row reads it as optional.
// Asking for a key the row does not read, or for an optional key that is absent, is an internal fault.
class CommandArgs {
  public:
    CommandArgs();
    CommandArgs(CommandArgs&&) noexcept;
    CommandArgs& operator=(CommandArgs&&) noexcept;
    ~CommandArgs();

    const std::string& text(std::string_view key) const; // a text or a path
    bool boolean(std::string_view key) const;
    std::uint64_t whole_number(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    const nlohmann::json& any(std::string_view key) const;
    // Whether an optional key was given (not null).
    bool has(std::string_view key) const;
    // An optional boolean, or fallback when it is absent.
    bool boolean_or(std::string_view key, bool fallback) const;
    const nlohmann::json& object(std::string_view key) const;
    const nlohmann::json& array(std::string_view key) const;

    // Reads the keys in order from a call's arguments. The failure text names the first failing key and the
    // command: a missing key, or the JSON reader's description of a value of another kind.
    // The values move out of args: a whole document is not copied.
    static Result<CommandArgs> read(const std::vector<ArgReader>& readers, nlohmann::json args,
                                    std::string_view command);

  private:
    const nlohmann::json& value(std::string_view key) const;
    std::unique_ptr<nlohmann::json> m_values; // an object of the keys read
};

// What a body gets: the application, the window whose page called, and the arguments read.
struct Invocation {
    App app;
    std::string window_label;
    CommandArgs args;
};

// A success value (records as JSON, null for commands that answer nothing) or the rejection's text.
using CommandBody = std::function<Result<nlohmann::json>(Invocation&)>;

// Answers a call, once, from any thread. Dropped without an answer, it rejects the call with a text that says so.
using Reply = std::function<void(Result<nlohmann::json>)>;
// A body that answers later (a dialog the user closes, a transfer that ends): it returns at once and answers
// through the reply.
using LaterBody = std::function<void(Invocation&, Reply)>;

enum class RunsOn {
    MainThread,   // runs to its end before the next event is served
    BlockingPool, // the call moves to the async run time's pool; arguments are read and the body runs there
};

// body or answers_later, not both.
struct Command {
    std::string name;
    std::vector<ArgReader> args;
    CommandBody body = {};
    RunsOn runs_on = RunsOn::MainThread;
    LaterBody answers_later = {};
};

using CommandTable = std::vector<Command>;

// Compares the call's name byte for byte with the table's names, in table order. No match: false, and the
// call is untouched (the frame rejects it as unknown). A match: true, and the call is answered exactly once,
// now or, for a pool command, when its body has run.
bool dispatch_command(const CommandTable& table, App& app, CommandCall& call);

// The table as the application's command handler.
CommandHandler command_handler(CommandTable table);

} // namespace frame
