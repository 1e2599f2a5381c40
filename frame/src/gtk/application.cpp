/*
 * Runs the program on GTK: Builder collects add-ons and handlers, and run moves them into an
 * App::Impl that lives until the process ends, calls each add-on's on_build, starts GTK and the
 * web context, opens the configured windows and runs the setup hook from the main loop, then after
 * the loop waits for unfinished writes and shuts down. App handles forward to that Impl, and their
 * emit calls post the delivery onto the main thread. Impl keeps windows by label, delivers events
 * only to listeners whose recorded document is still the window's current one, and handles
 * closing: a listening page gets a close request with a grace period, and the last window gone
 * ends the loop with code 0.
 */
#include "application.hpp"
#include "../app/bridge_messages.hpp"
#include "window_host.hpp"
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <frame/trace.hpp>
#include <frame/unfinished_writes.hpp>
#include <fstream>
#include <glib-unix.h>
#include <unistd.h>

namespace frame {

// Holds what the builder collects until run moves it into the App::Impl; arguments left unset
// means the process's own command line.
struct Builder::Parts {
    std::vector<AddOn> add_ons;
    CommandHandler command_handler;
    SetupHook setup_hook;
    WindowEventHandler window_event_handler;
    std::optional<std::vector<std::string>> arguments;
};

namespace {

// While tracing: every time the main thread could not serve the event loop for more than 100 ms, one trace
// line "main thread blocked <ms> ms".
void watch_main_thread() {
    // Static, so every tick compares with the one before it; e.g. a tick 350 ms after the last
    // traces "main thread blocked 350 ms", while a tick 10 ms late traces nothing.
    static gint64 last = g_get_monotonic_time();
    g_timeout_add(10, [](gpointer) -> gboolean {
        gint64 now = g_get_monotonic_time();
        if (auto blocked_ms = (now - last) / 1000; blocked_ms > 100)
            trace_phase("main thread blocked " + std::to_string(blocked_ms) + " ms");
        last = now;
        return G_SOURCE_CONTINUE;
    }, nullptr);
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    // The kernel lists the arguments separated by NUL bytes, the program name first; a file that
    // cannot be read gives an empty list.
    std::ifstream command_line("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(command_line, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

std::string current_folder() {
    std::string folder(4096, '\0');
    // The buffer doubles on ERANGE until the path fits; any other failure answers an empty string.
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    // Cuts the buffer back to the path's length at its terminating NUL.
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    return folder;
}

// Owned by its GLib source: delete_watch frees it when the source is removed.
struct Watch {
    std::function<void()> on_readable;
};

gboolean on_watch_readable(gint, GIOCondition, gpointer data) {
    static_cast<Watch*>(data)->on_readable();
    return G_SOURCE_CONTINUE;
}

void delete_watch(gpointer data) {
    delete static_cast<Watch*>(data);
}

// The process has one application; threads that outlive the loop (downloads) may still hold App handles, so
// the application's state stays until the process ends.
App::Impl* create_impl() {
    return new App::Impl();
}

// Every window's icon, from the embedded picture the context names; a picture that cannot be read is skipped.
void set_default_window_icon(const AppContext& context) {
    if (context.icon_key.empty())
        return;
    auto bytes = context.embedded_files.read(context.icon_key);
    if (!bytes)
        return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader))
            gtk_window_set_default_icon(icon);
    } else {
        // The loader is closed on the failure path too, before its reference is dropped below.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
}

} // namespace

// The builder.

Builder::Builder() : m_parts(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

// Add-ons are kept in registration order, which is the order of their on_build calls; each of the
// other setters replaces any earlier value.
Builder& Builder::add_on(AddOn add_on) {
    m_parts->add_ons.push_back(std::move(add_on));
    return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
    m_parts->command_handler = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    m_parts->setup_hook = std::move(hook);
    return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
    m_parts->window_event_handler = std::move(handler);
    return *this;
}

Builder& Builder::arguments(std::vector<std::string> arguments) {
    m_parts->arguments = std::move(arguments);
    return *this;
}

namespace {

// How long a page may take to keep what it holds once asked to close, and how long the end of the program waits
// for a save still running.
constexpr auto close_grace = std::chrono::seconds(5);
constexpr auto unfinished_write_limit = std::chrono::seconds(60);
constexpr const char* close_requested_event = window_event::close_requested;

// Keeps the signal source, so a second signal reaches end_on_signal again.
gboolean on_end_signal(gpointer data) {
    static_cast<App::Impl*>(data)->end_on_signal();
    return G_SOURCE_CONTINUE;
}

struct DelayedAction {
    App::Impl* impl;
    guint id = 0;
    std::function<void()> action;
};

gboolean run_delayed_action(gpointer data) {
    auto* delayed = static_cast<DelayedAction*>(data);
    // The id leaves close_timers before the action runs, so shut_down never removes a source that
    // has already ended; returning G_SOURCE_REMOVE lets the destroy function delete the
    // DelayedAction.
    std::erase(delayed->impl->close_timers, delayed->id);
    delayed->action();
    return G_SOURCE_REMOVE;
}

} // namespace

Result<int> Builder::run(AppContext context) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and takes the program's normal failure
    // path (a download is cleaned up and answered), instead of ending the whole process.
    std::signal(SIGXFSZ, SIG_IGN);
    auto& impl = *create_impl();
    impl.context = std::move(context);
    impl.arguments = m_parts->arguments ? std::move(*m_parts->arguments) : process_arguments();
    impl.working_folder = current_folder();
    impl.add_ons = std::move(m_parts->add_ons);
    impl.command_handler = std::move(m_parts->command_handler);
    impl.setup_hook = std::move(m_parts->setup_hook);
    impl.window_event_handler = std::move(m_parts->window_event_handler);
    // --automation is looked for anywhere after the program name.
    for (std::size_t index = 1; index < impl.arguments.size(); ++index) {
        if (impl.arguments[index] == "--automation")
            impl.automation = true;
    }
    const char* development =
        impl.context.development_switch.empty() ? nullptr : std::getenv(impl.context.development_switch.c_str());
    impl.development = development && std::string_view(development) == "1";
    if (impl.development) {
        impl.origin = impl.context.development_url;
        while (!impl.origin.empty() && impl.origin.back() == '/')
            impl.origin.pop_back();
    } else {
        impl.origin = impl.context.scheme + "://" + impl.context.host;
    }
    if (impl.context.identity.identifier.empty())
        return fail("the application has no identifier");
    if (impl.context.scheme.empty() || impl.context.frame_name.empty())
        return fail("the application context names no scheme or no frame name");

    // Add-ons run in registration order before anything is shown; the single-instance facility comes first.
    App app(impl);
    for (auto& add_on : impl.add_ons) {
        if (!add_on.on_build)
            continue;
        auto decision = add_on.on_build(app);
        if (!decision)
            return fail(add_on.name + ": " + decision.error());
        // ExitNow ends the program with 0 before GTK starts; clearing add_ons destroys them right
        // here.
        if (*decision == StartDecision::ExitNow) {
            impl.add_ons.clear();
            return 0;
        }
    }
    trace_phase("single-instance check done");

    if (!gtk_init_check(nullptr, nullptr))
        return fail("cannot open the display");
    trace_phase("GTK initialised");
    set_default_window_icon(impl.context);
    impl.web_context = create_web_context(impl);
    trace_phase("web context created");
    impl.loop = g_main_loop_new(nullptr, FALSE);

    // When the loop is ready: the configured windows, then the setup hook. Failures there end the process.
    std::string startup_failure;
    // Queued before the loop runs, so windows open once the loop serves events; the first window
    // that fails stops the rest and quits with 1.
    queue_on_main_thread([&impl, &startup_failure] {
        for (const auto& options : impl.context.windows) {
            auto opened = impl.open_window(options);
            if (!opened) {
                startup_failure = "creating window " + options.label + " failed: " + opened.error();
                impl.quit(1);
                return;
            }
        }
        trace_phase("windows created");
        if (impl.setup_hook) {
            App running(impl);
            if (auto setup = impl.setup_hook(running); !setup) {
                startup_failure = "the setup hook failed: " + setup.error();
                impl.quit(1);
            }
        }
    });
    if (tracing())
        watch_main_thread();
    // Each signal source id goes into watches, so shut_down removes them with the readable
    // watches.
    for (int ending : {SIGTERM, SIGINT, SIGHUP})
        impl.watches.push_back(g_unix_signal_add(ending, on_end_signal, &impl));
    g_main_loop_run(impl.loop);
    // From here emit and exit answer an error instead of posting to a loop that no longer runs.
    impl.loop_ended = true;
    // A save still running (a close right after Ctrl+S) ends before the process does.
    (void)wait_for_unfinished_writes(unfinished_write_limit);
    impl.shut_down();
    // A start-up failure is answered instead of the exit code quit set.
    if (!startup_failure.empty())
        return fail(startup_failure);
    return impl.exit_code;
}

// The application handle.

const AppContext& App::context() const {
    return m_impl->context;
}
const std::vector<std::string>& App::arguments() const {
    return m_impl->arguments;
}
const std::string& App::working_folder() const {
    return m_impl->working_folder;
}
const std::string& App::page_origin() const {
    return m_impl->origin;
}

std::optional<Window> App::window(std::string_view label) {
    if (!m_impl->find_window(label))
        return std::nullopt;
    return Window(*this, std::string(label));
}

Result<void> App::create_window(const WindowOptions& options) {
    auto opened = m_impl->open_window(options);
    if (!opened)
        return fail(opened.error());
    return {};
}

// Names and payload are copied into the posted task, so the caller's values may go away at once.
Result<void> App::emit(std::string_view event, const nlohmann::json& payload) {
    if (m_impl->loop_ended)
        return fail("the application has ended");
    run_on_main_thread([impl = m_impl, event = std::string(event), payload] {
        impl->deliver_event(event, payload, std::nullopt);
    });
    return {};
}

Result<void> App::emit_to(std::string_view window_label, std::string_view event,
                          const nlohmann::json& payload) {
    if (m_impl->loop_ended)
        return fail("the application has ended");
    run_on_main_thread([impl = m_impl, label = std::string(window_label), event = std::string(event),
                        payload] { impl->deliver_event(event, payload, label); });
    return {};
}

Result<void> App::emit_until_heard(std::string_view event, const nlohmann::json& payload) {
    if (m_impl->loop_ended)
        return fail("the application has ended");
    run_on_main_thread([impl = m_impl, event = std::string(event), payload] {
        impl->deliver_or_keep(event, payload);
    });
    return {};
}

Result<void> App::emit_latest(std::string_view key, std::string_view event, const nlohmann::json& payload) {
    if (m_impl->loop_ended)
        return fail("the application has ended");
    run_latest_on_main_thread(std::string(key), [impl = m_impl, event = std::string(event), payload] {
        impl->deliver_event(event, payload, std::nullopt);
    });
    return {};
}

Result<void> App::exit(int code) {
    // Also fails before run has created the loop.
    if (m_impl->loop_ended || !m_impl->loop)
        return fail("the event loop has ended");
    run_on_main_thread([impl = m_impl, code] { impl->quit(code); });
    return {};
}

void App::watch_readable(int fd, std::function<void()> on_readable) {
    // The id is kept in watches, so shut_down removes the source, which frees its Watch through
    // delete_watch.
    auto id = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, on_watch_readable,
                                 new Watch{std::move(on_readable)}, delete_watch);
    m_impl->watches.push_back(id);
}

// The backend's state.

WindowHost* App::Impl::find_window(std::string_view label) {
    auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
}

WindowHost* App::Impl::find_window_of_view(WebKitWebView* view) {
    for (auto& [label, host] : windows)
        if (host->view() == view)
            return host.get();
    return nullptr;
}

std::string App::Impl::page_address(std::string_view url) const {
    // Full addresses, about: and data: pass unchanged; others are joined to the origin with one
    // slash, e.g. "index.html" and "/index.html" both become the origin followed by "/index.html".
    if (url.find("://") != std::string_view::npos || url.starts_with("about:") || url.starts_with("data:"))
        return std::string(url);
    std::string address = origin;
    if (!url.starts_with("/"))
        address.push_back('/');
    address.append(url);
    return address;
}

bool App::Impl::is_own_page(std::string_view uri) const {
    // A '/' must follow the origin, so the bare origin and an address whose host merely starts
    // like the origin's do not count.
    return uri.size() > origin.size() && uri.starts_with(origin) && (uri[origin.size()] == '/');
}

bool App::Impl::is_own_scheme(std::string_view uri) const {
    const auto& scheme = context.scheme;
    // Compares the address case-insensitively against the scheme as stored, so only a lower-case
    // scheme can match; e.g. scheme "frame" matches "FRAME:x" but not "frames:x".
    if (uri.size() <= scheme.size() || uri[scheme.size()] != ':')
        return false;
    for (std::size_t index = 0; index < scheme.size(); ++index)
        if (std::tolower(static_cast<unsigned char>(uri[index])) != scheme[index])
            return false;
    return true;
}

Result<WindowHost*> App::Impl::open_window(const WindowOptions& options) {
    if (!is_valid_window_label(options.label))
        return fail("window label \"" + options.label + "\" is not valid");
    if (windows.contains(options.label))
        return fail("a window with label " + options.label + " already exists");
    auto host = std::make_unique<WindowHost>(*this, options);
    auto* opened = host.get();
    // Inserted before the page starts loading, so find_window already finds the window while it
    // loads.
    windows.emplace(options.label, std::move(host));
    opened->load(page_address(options.url));
    return opened;
}

void App::Impl::window_event(const std::string& label, WindowEventKind kind) {
    // Nothing is reported while shutting down.
    if (shutting_down)
        return;
    App app(*this);
    const WindowEvent event{label, kind};
    // A copy: a listener may close windows, and a gone window takes its listeners with it.
    if (auto* host = find_window(label)) {
        auto listeners = host->listeners();
        for (auto& listener : listeners)
            listener(app, event);
    }
    // The global handler runs after the window's own listeners, and also when the window is
    // already gone.
    if (window_event_handler)
        window_event_handler(app, event);
}

void App::Impl::after(std::chrono::milliseconds delay, std::function<void()> action) {
    auto* delayed = new DelayedAction{this, 0, std::move(action)};
    // The id is tracked in close_timers so shut_down can cancel a timer that has not fired.
    delayed->id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_delayed_action,
                                     delayed, [](gpointer data) { delete static_cast<DelayedAction*>(data); });
    close_timers.push_back(delayed->id);
}

bool App::Impl::ask_page_before_close(const std::string& label) {
    auto* host = find_window(label);
    if (!host || host->close_asked())
        return false;
    bool listens = false;
    // Only a listener registered by the window's current document counts; one left from an earlier
    // page does not.
    for (const auto& listener : listeners.matching(close_requested_event, std::string_view(label)))
        listens = listens || (listener.window_label == label && listener.document == host->document());
    if (!listens)
        return false;
    host->mark_close_asked();
    deliver_event(close_requested_event, nullptr, label);
    // A page that never closes its window (hung, or busy for too long) does not keep it open.
    after(close_grace, [this, label] {
        if (auto* waiting = find_window(label))
            waiting->close();
    });
    return true;
}

void App::Impl::end_on_signal() {
    // A second signal while pages are being asked quits at once.
    if (ending_on_signal) {
        quit(0);
        return;
    }
    ending_on_signal = true;
    std::vector<std::string> labels;
    for (const auto& entry : windows)
        labels.push_back(entry.first);
    bool asked = false;
    // asked stands to the right of ||, so every window is asked, not only those up to the first
    // that listens.
    for (const auto& label : labels)
        asked = ask_page_before_close(label) || asked;
    if (!asked) {
        quit(0);
        return;
    }
    after(close_grace, [this] { quit(0); });
}

void App::Impl::document_ended(const std::string& label) {
    answer_pieces.forget_owner(label); // long answers its page never fetched
    App app(*this);
    // Add-ons hear of the ended document in registration order.
    for (const auto& add_on : add_ons)
        if (add_on.on_document_ended)
            add_on.on_document_ended(app, label);
}

void App::Impl::window_destroyed(const std::string& label) {
    listeners.forget_window(label);
    document_ended(label);
    auto found = windows.find(label);
    if (found == windows.end())
        return;
    // The host leaves the map before it is destroyed, so nothing reached during its destruction
    // finds it; the Destroyed event that follows reaches only the global handler.
    auto host = std::move(found->second);
    windows.erase(found);
    host.reset();
    window_event(label, WindowEventKind::Destroyed);
    if (windows.empty() && !shutting_down)
        quit(0); // the last window closed: the program ends with code 0
}

void App::Impl::quit(int code) {
    if (!loop || loop_ended)
        return;
    // A later call before the loop returns replaces the code.
    exit_code = code;
    g_main_loop_quit(loop);
}

void App::Impl::shut_down() {
    // Set first, so window events and the last-window quit are skipped while the windows close.
    shutting_down = true;
    // Sources go before the windows, so no timer, signal or readable watch runs during the
    // teardown.
    for (auto id : watches)
        g_source_remove(id);
    watches.clear();
    for (auto id : close_timers)
        g_source_remove(id);
    close_timers.clear();
    windows.clear(); // closes every window
    add_ons.clear(); // releases the single-instance lock and socket
}

void App::Impl::deliver_or_keep(const std::string& event, const nlohmann::json& payload) {
    bool heard = false;
    // The event counts as heard when some listener's window still shows the document that
    // registered it; otherwise the payload is kept for a later listener.
    for (const auto& listener : listeners.matching(event, std::nullopt)) {
        auto* host = find_window(listener.window_label);
        heard = heard || (host && host->document() == listener.document);
    }
    if (heard)
        deliver_event(event, payload, std::nullopt);
    else
        listeners.keep(event, payload);
}

void App::Impl::deliver_kept(const Listener& listener) {
    auto* host = find_window(listener.window_label);
    if (!host || host->document() != listener.document)
        return;
    // take_kept hands over the kept payloads, and each is delivered only to this listener's
    // handler.
    for (const auto& payload : listeners.take_kept(listener.event)) {
        auto detail = event_detail(listener.event, payload, std::nullopt, listener.handler_id);
        host->run_bridge_script(delivery_script(bridge_event::event, detail));
    }
}

void App::Impl::deliver_event(const std::string& event, const nlohmann::json& payload,
                              const std::optional<std::string>& source_window) {
    std::optional<std::string_view> source;
    if (source_window)
        source = *source_window;
    for (const auto& listener : listeners.matching(event, source)) {
        auto* host = find_window(listener.window_label);
        // Listeners whose window is gone or shows another document are skipped.
        if (!host || host->document() != listener.document)
            continue;
        auto detail = event_detail(event, payload, source, listener.handler_id);
        host->run_bridge_script(delivery_script(bridge_event::event, detail));
    }
}

} // namespace frame
