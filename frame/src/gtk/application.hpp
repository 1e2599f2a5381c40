#pragma once
// The GTK backend's side of the application: App::Impl owns the web context, the windows and the listeners.
#include "../app/listener_registry.hpp"
#include "../app/bridge_messages.hpp"
#include "../app/one_time_uploads.hpp"
#include "main_thread.hpp"
#include <atomic>
#include <chrono>
#include <functional>
#include <frame/app.hpp>
#include <frame/one_time_bodies.hpp>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <thread>
#include <webkit2/webkit2.h>

namespace frame {

class WindowHost;

struct App::Impl {
    AppContext context;
    std::vector<std::string> arguments;
    std::string working_folder;
    std::vector<AddOn> add_ons;
    CommandHandler command_handler;
    SetupHook setup_hook;
    WindowEventHandler window_event_handler;

    bool automation = false;  // started with --automation: drivable by WebKitWebDriver
    bool development = false; // pages come from context.development_url
    std::string origin;       // "<scheme>://<host>" or the development server's origin
    WebKitWebContext* web_context = nullptr;
    GMainLoop* loop = nullptr;
    std::atomic<bool> loop_ended{false};
    int exit_code = 0;
    bool shutting_down = false;
    bool automation_has_main_view = false;
    std::uint64_t next_document = 1;
    unsigned automation_windows = 0;

    // Long texts crossing the bridge: answers fetched once by the bridge, and texts the bridge sends ahead of
    // its calls.
    OneTimeBodies answer_pieces{std::string(bridge_answer_path)};
    OneTimeUploads uploads{std::string(bridge_upload_path)};

    std::map<std::string, std::unique_ptr<WindowHost>, std::less<>> windows;
    ListenerRegistry listeners;
    std::vector<guint> watches;
    // Timers of closes that wait for a page (ask_page_before_close, end_on_signal), removed as they fire.
    std::vector<guint> close_timers;
    bool ending_on_signal = false;

    App handle() { return App(*this); }
    WindowHost* find_window(std::string_view label);
    WindowHost* find_window_of_view(WebKitWebView* view);
    // "<scheme>://<host>": where the program's own scheme answers, also while pages come from elsewhere.
    std::string scheme_origin() const { return context.scheme + "://" + context.host; }

    Result<WindowHost*> open_window(const WindowOptions& options);
    // A window's document went away (replaced or closed): the add-ons release what it started.
    void document_ended(const std::string& label);
    void window_destroyed(const std::string& label);
    void quit(int code);
    void window_event(const std::string& label, WindowEventKind kind);
    // The system asks a window to close (Alt+F4, the window manager's button) or the program to end (a signal):
    // a page that listens to "frame://close-requested" is told first and closes its window itself once it has
    // kept what it holds, the window staying until then (close_grace at most). True when the page was told.
    bool ask_page_before_close(const std::string& label);
    // SIGTERM, SIGINT or SIGHUP: every page that listens is asked as above and the loop ends once they have
    // closed, or after close_grace; a second signal ends it at once.
    void end_on_signal();
    // Runs action on the main thread after delay, unless the loop has ended by then.
    void after(std::chrono::milliseconds delay, std::function<void()> action);
    void shut_down();

    // Main thread: hands detail to every listener of event (of one window when source_window is set).
    void deliver_event(const std::string& event, const nlohmann::json& payload,
                       const std::optional<std::string>& source_window);
    // Main thread: deliver_event to all windows when a page listens, else the payload is kept for the first
    // listener of the name (deliver_kept).
    void deliver_or_keep(const std::string& event, const nlohmann::json& payload);
    // Main thread: a listener just registered gets what was kept for its name.
    void deliver_kept(const Listener& listener);
    // A page address for a window's url: complete addresses as they are, paths under the program's origin.
    std::string page_address(std::string_view url) const;
    bool is_own_page(std::string_view uri) const;
    // The address is of the program's own scheme (any host).
    bool is_own_scheme(std::string_view uri) const;
};


// The shared web context: persistent data folder, the program's scheme, automation.
WebKitWebContext* create_web_context(App::Impl& impl);

// A command call or operation arriving from a page.
// uploads: for each long text the bridge sent ahead of the call, the addresses of its pieces in order.
void handle_bridge_message(App::Impl& impl, WindowHost& caller, std::string_view text,
                           const std::vector<std::vector<std::string>>& uploads = {});
// The bridge asks for an address to send one long text to; null when the caller is not the program's page.
std::optional<std::string> reserve_upload(App::Impl& impl, WindowHost& caller);
// A POST of the window's page to path begins: true when path was reserved for its document and takes this body.
bool receive_upload(App::Impl& impl, WindowHost& sender, std::string_view path);

// The frame's own operations ("window|show", "event|listen", ...), run once the access rules allowed them.
const CommandTable& frame_operations();

} // namespace frame
