/*
 * Builds the table of commands that pages call by name, each a "<group>|<operation>" name with its
 * argument readers and a body that takes the Invocation. Window commands resolve their target
 * window before running, so a missing window fails with its label and the work never runs; actions
 * answer null, questions answer a json value. Event commands add and remove listeners for the
 * calling window and pass emitted events to the app's delivery. Webview, app and path commands
 * open windows, list them, answer facts from the program's identity and resolve directories.
 * frame_operations joins all groups once into one static table that every later call shares.
 */
#include "../app/path_resolver.hpp"
#include "application.hpp"
#include "window_host.hpp"
#include <frame/json.hpp>

namespace frame {
namespace {

using json = nlohmann::json;

// Null when the calling window has closed since its page sent the call.
WindowHost* caller_of(Invocation& call) {
    return call.app.impl().find_window(call.window_label);
}

// The window under "label", or the caller's own when there is none.
Result<WindowHost*> target_window(Invocation& call) {
    auto& impl = call.app.impl();
    // An explicit "label" wins even when it names the caller itself; without one the call acts on
    // the caller's own window.
    const std::string& label = call.args.has("label") ? call.args.text("label") : call.window_label;
    auto* host = impl.find_window(label);
    if (!host)
        return fail("window not found: " + label);
    return host;
}

// An operation on a window: "window|<name>", on the window the call names or the caller's own.
Command window_operation(std::string name, std::function<Result<json>(WindowHost&, Invocation&)> work,
                         std::vector<ArgReader> more_args = {}) {
    // Every window command takes an optional "label" first; more_args follow it, so
    // "set_always_on_top" reads "label" and then "value".
    std::vector<ArgReader> args{optional(text_arg("label"))};
    args.insert(args.end(), more_args.begin(), more_args.end());
    return {
        .name = "window|" + std::move(name),
        .args = std::move(args),
        .body = [work = std::move(work)](Invocation& call) -> Result<json> {
            auto window = target_window(call);
            if (!window)
                return fail(std::move(window.error()));
            // Unwraps the Result, then the pointer, so work gets the window itself.
            return work(**window, call);
        },
    };
}

// A window operation that answers nothing.
Command window_action(std::string name, void (WindowHost::*action)()) {
    // The member pointer lets one helper bind any WindowHost method without arguments; the command
    // answers json null.
    return window_operation(std::move(name), [action](WindowHost& window, Invocation&) -> Result<json> {
        (window.*action)();
        return nullptr;
    });
}

// A window operation that cannot fail: the answer is always returned as a successful Result.
Command window_question(std::string name, std::function<json(WindowHost&)> answer) {
    return window_operation(std::move(name),
                            [answer = std::move(answer)](WindowHost& window, Invocation&) -> Result<json> {
                                return answer(window);
                            });
}

// Both inner_size and outer_size answer this same pair from gtk_window_get_size.
json window_size(WindowHost& window) {
    int width = 0, height = 0;
    gtk_window_get_size(window.window(), &width, &height);
    return json{{"width", width}, {"height", height}};
}

// Both inner_position and outer_position answer this same pair from gtk_window_get_position.
json window_position(WindowHost& window) {
    int x = 0, y = 0;
    gtk_window_get_position(window.window(), &x, &y);
    return json{{"x", x}, {"y", y}};
}

std::vector<Command> window_operations() {
    // The answer for is_minimizable, is_closable and is_enabled: true for every window.
    auto always = [](WindowHost&) -> json { return true; };
    return {
        window_action("show", &WindowHost::show),
        window_action("hide", &WindowHost::hide),
        window_action("set_focus", &WindowHost::set_focus),
        window_action("minimize", &WindowHost::minimize),
        window_action("unminimize", &WindowHost::unminimize),
        window_action("toggle_maximize", &WindowHost::toggle_maximize),
        window_action("internal_toggle_maximize", &WindowHost::toggle_maximize),
        window_action("close", &WindowHost::close),
        window_operation("start_dragging",
                         [](WindowHost& window, Invocation&) -> Result<json> {
                             // A failed start is passed on as the command's failure with its own
                             // error.
                             if (auto started = window.start_dragging(); !started)
                                 return fail(started.error());
                             return nullptr;
                         }),
        window_operation(
            "set_always_on_top",
            [](WindowHost& window, Invocation& call) -> Result<json> {
                // "value" is required here, so it is read without a default.
                window.set_always_on_top(call.args.boolean("value"));
                return nullptr;
            },
            {boolean_arg("value")}),
        window_question("is_minimized", [](WindowHost& window) -> json { return window.is_minimized(); }),
        window_question("is_maximized", [](WindowHost& window) -> json { return window.is_maximized(); }),
        window_question("is_visible", [](WindowHost& window) -> json { return window.is_visible(); }),
        window_question("is_focused", [](WindowHost& window) -> json { return window.is_focused(); }),
        window_question("is_always_on_top", [](WindowHost& window) -> json { return window.is_always_on_top(); }),
        window_question("is_decorated", [](WindowHost& window) -> json { return window.options().decorations; }),
        window_question("is_resizable", [](WindowHost& window) -> json { return window.options().resizable; }),
        window_question("is_maximizable", [](WindowHost& window) -> json { return window.options().maximizable; }),
        window_question("is_minimizable", always),
        window_question("is_closable", always),
        window_question("is_enabled", always),
        window_question("title",
                        [](WindowHost& window) -> json {
                            // gtk_window_get_title gives null when no title is set; that answers
                            // "" rather than json null.
                            const char* title = gtk_window_get_title(window.window());
                            return std::string(title ? title : "");
                        }),
        window_question("scale_factor",
                        [](WindowHost& window) -> json {
                            // GTK's integer scale of the window widget, for example 2 on a display
                            // that doubles pixels.
                            return gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
                        }),
        window_question("inner_size", window_size),
        window_question("outer_size", window_size),
        window_question("inner_position", window_position),
        window_question("outer_position", window_position),
    };
}

// Registers a listener bound to the calling window's label and document, then calls deliver_kept
// for it, and answers the handler id back to the page.
Result<json> listen(Invocation& call) {
    auto& impl = call.app.impl();
    auto* caller = caller_of(call);
    // Without a caller there is no document to bind the listener to.
    if (!caller)
        return fail("the calling window has gone");
    const std::string& event = call.args.text("event");
    const auto handler_id = call.args.integer("handlerId");
    // target_window starts empty and is narrowed only by the arguments below.
    Listener listener{caller->label(), caller->document(), event, handler_id, std::nullopt};
    // "windowLabel" wins over "ownWindow"; "ownWindow" true narrows the listener to the caller's
    // own label, and false or absent leaves it unnarrowed.
    if (call.args.has("windowLabel"))
        listener.target_window = call.args.text("windowLabel");
    else if (call.args.boolean_or("ownWindow", false))
        listener.target_window = caller->label();
    impl.listeners.add(listener);
    // Runs after the add, so the listener is already in the list when kept events are handed to
    // it.
    impl.deliver_kept(listener);
    return handler_id;
}

const json& payload_of(Invocation& call) {
    // A static null json: the returned reference stays valid after the call when no payload came,
    // and the event carries null.
    static const json none;
    return call.args.has("payload") ? call.args.any("payload") : none;
}

std::vector<Command> event_operations() {
    return {
        {
            .name = "event|listen",
            .args = {text_arg("event"), integer_arg("handlerId"), optional(boolean_arg("ownWindow")),
                     optional(text_arg("windowLabel"))},
            .body = listen,
        },
        {
            .name = "event|unlisten",
            .args = {text_arg("event"), integer_arg("handlerId")},
            .body = [](Invocation& call) -> Result<json> {
                // Removal is keyed by the calling window's label, not by an argument, together
                // with the event and handler id.
                call.app.impl().listeners.remove(call.window_label, call.args.text("event"),
                                                 call.args.integer("handlerId"));
                return nullptr;
            },
        },
        {
            .name = "event|emit",
            .args = {text_arg("event"), optional(any_arg("payload"))},
            .body = [](Invocation& call) -> Result<json> {
                // emit passes no target; emit_to below passes its "target" text in the same place.
                call.app.impl().deliver_event(call.args.text("event"), payload_of(call), std::nullopt);
                return nullptr;
            },
        },
        {
            .name = "event|emit_to",
            .args = {text_arg("event"), text_arg("target"), optional(any_arg("payload"))},
            .body = [](Invocation& call) -> Result<json> {
                call.app.impl().deliver_event(call.args.text("event"), payload_of(call), call.args.text("target"));
                return nullptr;
            },
        },
    };
}

std::vector<Command> webview_operations() {
    return {
        {
            .name = "webview|create_webview_window",
            .args = {optional(object_arg("options"))},
            .body = [](Invocation& call) -> Result<json> {
                // Without "options" an empty object is parsed, so the window gets whatever
                // window_options_from_json makes of no settings.
                auto options = window_options_from_json(call.args.has("options") ? call.args.object("options")
                                                                                 : json::object());
                if (!options)
                    return fail(options.error());
                // A failed open is answered as its error; success answers null, not the new
                // window's label.
                if (auto opened = call.app.impl().open_window(*options); !opened)
                    return fail(opened.error());
                return nullptr;
            },
        },
        {
            .name = "webview|get_all_webviews",
            .args = {},
            .body = [](Invocation& call) -> Result<json> {
                json labels = json::array();
                // Answers every label in impl.windows, in that container's order.
                for (const auto& [label, host] : call.app.impl().windows)
                    labels.push_back(label);
                return labels;
            },
        },
    };
}

// An operation that answers one fact about the program.
Command app_fact(std::string name, std::function<json(const Identity&)> answer) {
    // The name is "app|" plus the given name, with no arguments; the answer reads the identity of
    // the program's context.
    return {
        .name = "app|" + std::move(name),
        .args = {},
        .body = [answer = std::move(answer)](Invocation& call) -> Result<json> {
            return answer(call.app.context().identity);
        },
    };
}

std::vector<Command> app_operations() {
    return {
        app_fact("name", [](const Identity& identity) -> json { return identity.product_name; }),
        app_fact("version", [](const Identity& identity) -> json { return identity.version; }),
        app_fact("identifier", [](const Identity& identity) -> json { return identity.identifier; }),
        app_fact("supports_multiple_windows", [](const Identity&) -> json { return true; }),
    };
}

Command path_operation() {
    return {
        .name = "path|resolve_directory",
        .args = {text_arg("directory")},
        .body = [](Invocation& call) -> Result<json> {
            // The directory name and the program's identity go to resolve_directory; a failure is
            // passed on as the command's error.
            auto resolved = resolve_directory(call.args.text("directory"), call.app.context().identity);
            if (!resolved)
                return fail(resolved.error());
            return *resolved;
        },
    };
}

} // namespace

const CommandTable& frame_operations() {
    // Built once, on the first call, by the initializer of a function-local static; later calls
    // return the same table.
    static const CommandTable table = [] {
        CommandTable all;
        // Entries keep this order: window, event, webview, app, then path; each group's commands
        // are moved in rather than copied.
        for (auto part : {window_operations(), event_operations(), webview_operations(), app_operations(),
                          std::vector<Command>{path_operation()}})
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        return all;
    }();
    return table;
}

} // namespace frame
