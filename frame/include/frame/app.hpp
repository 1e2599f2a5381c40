#pragma once
// The application layer of the frame: the application context a program hands over, the builder with its
// add-on modules, command handler and setup hook, command calls, the running application and its window
// handles. Nothing here names a platform type; the backend lives behind App::Impl.
#include <frame/access_rules.hpp>
#include <frame/embedded_files.hpp>
#include <frame/result.hpp>
#include <frame/window_options.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier; // reverse-domain name; names the data folder and the single-instance lock
    std::string package_name;
};

// Everything the frame needs to start a program, built once at start and never changed.
struct AppContext {
    Identity identity;
    std::vector<WindowOptions> windows; // created, in order, when the event loop is ready
    AccessRules access_rules;
    EmbeddedFiles embedded_files;
    std::string icon_key; // the embedded picture every window shows as its icon ("" for none)
    std::string scheme;   // pages are served at <scheme>://<host>/; required
    std::string host = "localhost";
    // What the frame's own pieces of this program are named after (required, one lower-case word; programs
    // of one suite may share it): the private runtime folder $XDG_RUNTIME_DIR/<frame_name> that holds the
    // single-instance lock and socket, and the bridge's script world and message handler.
    std::string frame_name;
    // The environment variable that, set to "1", loads development_url in place of the embedded files ("" for
    // none).
    std::string development_switch;
    std::string development_url = "http://localhost:1420";
    // The web processes keep freed memory for 10 s before handing it back (the frame's web process module):
    // for pages that free and take hundreds of megabytes within seconds, as the editor's large documents do.
    // Used only on the engine versions it was measured on.
    bool web_processes_keep_freed_memory = false;
    // The Content-Security-Policy sent with every answer of the program's scheme, so that it holds for every
    // document of the origin from its first byte ("" sends none). It says what the program's pages may load
    // and run; documents, answers and remote pages they show never get more.
    std::string content_security_policy;
};

// One call of a program command by a page. Answered exactly once: resolve or reject; a call dropped without
// an answer is rejected with a text that says so. May be moved to and answered from any thread.
class CommandCall {
  public:
    using Responder = std::function<void(Result<nlohmann::json>)>;

    CommandCall(std::string command, nlohmann::json args, std::string window_label, Responder responder);
    CommandCall(CommandCall&&) noexcept;
    CommandCall& operator=(CommandCall&&) noexcept;
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;
    ~CommandCall();

    const std::string& command() const { return m_command; }
    const nlohmann::json& args() const;
    // Moves the arguments out (a whole document is not copied); args() is null afterwards.
    nlohmann::json take_args();
    // The label of the window whose page made the call.
    const std::string& window_label() const { return m_window_label; }

    void resolve(nlohmann::json value);
    void reject(std::string text);
    void answer(Result<nlohmann::json> outcome);
    bool answered() const;

  private:
    std::string m_command;
    std::unique_ptr<nlohmann::json> m_args; // null once taken
    std::string m_window_label;
    Responder m_responder;
};

class App;
class Window;

enum class WindowEventKind {
    CloseRequested, // the system or a page asks the window to close (Alt+F4, the taskbar); the close goes on
    Destroyed,      // the window is gone
    Focused,
    Blurred,
};

struct WindowEvent {
    std::string label;
    WindowEventKind kind;
};

// Runs on the main thread: for every window of the program (Builder::on_window_event), or for one window
// (Window::listen).
using WindowEventHandler = std::function<void(App&, const WindowEvent&)>;

// The running application, handed to the setup hook, the command handler and the add-ons.
class App {
  public:
    struct Impl;
    explicit App(Impl& impl) : m_impl(&impl) {}

    const AppContext& context() const;
    const std::vector<std::string>& arguments() const; // program path first
    const std::string& working_folder() const;
    // The origin of the program's own pages ("larkspur://localhost", or the development server's).
    const std::string& page_origin() const;

    // Main thread only.
    std::optional<Window> window(std::string_view label);
    Result<void> create_window(const WindowOptions& options);

    // Any thread: delivered on the main thread to the listeners registered at that moment.
    Result<void> emit(std::string_view event, const nlohmann::json& payload);
    Result<void> emit_to(std::string_view window_label, std::string_view event,
                         const nlohmann::json& payload);
    // Any thread: emit for an event that must not be lost (a file handed over by a later start): delivered like
    // emit when a page listens to the name, else kept and delivered to the first listener of the name that
    // registers afterwards. For events to all windows only.
    Result<void> emit_until_heard(std::string_view event, const nlohmann::json& payload);
    // Any thread: emit for events where only the newest payload matters (progress). While a payload emitted
    // under the same key still waits for the main thread, the new one replaces it, so an emitter faster than
    // the window never queues events up; the last payload emitted is always delivered, before anything
    // emitted or answered after it.
    Result<void> emit_latest(std::string_view key, std::string_view event, const nlohmann::json& payload);

    // Any thread: asks the event loop to end with this exit code. Fails when the loop has ended already.
    Result<void> exit(int code);

    // Main thread only: calls on_readable on the main thread whenever fd is readable, while the loop runs.
    void watch_readable(int fd, std::function<void()> on_readable);

    Impl& impl() { return *m_impl; }

  private:
    Impl* m_impl;
};

// A handle to a window by its label. Every operation looks the window up again and fails with a text when it
// is gone. Main thread only.
class Window {
  public:
    const std::string& label() const { return m_label; }

    Result<void> show();
    Result<void> hide();
    Result<void> set_focus();
    Result<void> minimize();
    Result<void> unminimize();
    Result<bool> is_minimized();
    Result<bool> is_visible();
    Result<void> toggle_maximize();
    Result<void> set_always_on_top(bool on_top);
    Result<void> start_dragging();
    Result<void> close();
    // Adds a listener for this window's events; it is released with the window.
    Result<void> listen(WindowEventHandler listener);
    // The toolkit's own window (a GtkWindow* on GTK), for add-ons built on the same toolkit: a dialog's parent.
    Result<void*> toolkit_window();

  private:
    friend class App;
    Window(App app, std::string label);
    App m_app;
    std::string m_label;
};

enum class StartDecision {
    Continue, // go on starting
    ExitNow,  // end the process with exit code 0 before any window is created
};

// A framework operation, named "<area>|<operation>" like the frame's own: a row of a command table
// (command_table.hpp). Pages call it as "plugin:<area>|<operation>"; it runs once the program's access rules
// allowed it.
struct Command;

// What an add-on serves under the program's own scheme.
struct SchemeAnswer {
    int status = 404;
    std::string content_type = "text/plain";
    std::string body;
};

// Addresses of the program's own origin whose path begins with path_prefix are answered by serve (main
// thread) with the full path, instead of the embedded files.
struct SchemeRoute {
    std::string path_prefix;
    std::function<SchemeAnswer(std::string_view path)> serve;
};

// An add-on module: runs, in registration order, while the application is built, before the event loop
// starts. It may contribute framework operations (a command table) and scheme routes.
struct AddOn {
    std::string name;
    std::function<Result<StartDecision>(App&)> on_build;
    std::vector<Command> operations;
    std::vector<SchemeRoute> routes;
    // Main thread: the paths of files dropped onto a window with native file drop, before its page hears of
    // them. May be empty.
    std::function<void(App&, const std::vector<std::string>& paths)> on_files_dropped;
    // Main thread: the document of a window went away (a new one took its place, or the window closed), so
    // what its page started can be released. May be empty.
    std::function<void(App&, const std::string& window_label)> on_document_ended;
};

using CommandHandler =
    std::function<bool(App&, CommandCall&)>; // true: the call is handled (answered now or later)
using SetupHook = std::function<Result<void>(App&)>;

class Builder {
  public:
    Builder();
    ~Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;

    Builder& add_on(AddOn add_on);
    Builder& command_handler(CommandHandler handler);
    Builder& setup(SetupHook hook);
    Builder& on_window_event(WindowEventHandler handler);
    // The program's arguments, program path first. By default the process's own command line.
    Builder& arguments(std::vector<std::string> arguments);

    // Builds the application (add-ons included), runs the event loop on this thread and answers its exit
    // code. An add-on that asks to end answers 0 without a window. Errors: the application could not be
    // built.
    Result<int> run(AppContext context);

    struct Parts;

  private:
    std::unique_ptr<Parts> m_parts;
};

} // namespace frame

// The add-ons' operations are commands: whoever makes or reads an AddOn has the table's types.
#include <frame/command_table.hpp>
