#include "../app/path_resolver.hpp"
#include "application.hpp"
#include "window_host.hpp"

namespace frame {
namespace {

using json = nlohmann::json;

Result<WindowHost*> target_window(App::Impl& impl, WindowHost& caller, const json& args) {
    auto label = args.find("label");
    if (label == args.end() || label->is_null())
        return &caller;
    if (!label->is_string())
        return fail("label must be a text");
    auto* host = impl.find_window(label->get_ref<const std::string&>());
    if (!host)
        return fail("window not found: " + label->get<std::string>());
    return host;
}

Result<std::string> text_arg(const json& args, const char* key, std::string_view operation) {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string())
        return fail(std::string(operation) + " needs the text " + key);
    return found->get<std::string>();
}

Result<json> window_operation(App::Impl& impl, WindowHost& caller, std::string_view name, const json& args) {
    auto found = target_window(impl, caller, args);
    if (!found)
        return fail(found.error());
    WindowHost& window = **found;
    if (name == "show")
        window.show();
    else if (name == "hide")
        window.hide();
    else if (name == "set_focus")
        window.set_focus();
    else if (name == "minimize")
        window.minimize();
    else if (name == "unminimize")
        window.unminimize();
    else if (name == "toggle_maximize" || name == "internal_toggle_maximize")
        window.toggle_maximize();
    else if (name == "close")
        window.close();
    else if (name == "start_dragging") {
        if (auto started = window.start_dragging(); !started)
            return fail(started.error());
    } else if (name == "set_always_on_top") {
        auto value = args.find("value");
        if (value == args.end() || !value->is_boolean())
            return fail("set_always_on_top needs the flag value");
        window.set_always_on_top(value->get<bool>());
    } else if (name == "is_minimized")
        return window.is_minimized();
    else if (name == "is_maximized")
        return window.is_maximized();
    else if (name == "is_visible")
        return window.is_visible();
    else if (name == "is_focused")
        return window.is_focused();
    else if (name == "is_always_on_top")
        return window.is_always_on_top();
    else if (name == "is_decorated")
        return window.options().decorations;
    else if (name == "is_resizable")
        return window.options().resizable;
    else if (name == "is_maximizable")
        return window.options().maximizable;
    else if (name == "is_minimizable" || name == "is_closable" || name == "is_enabled")
        return true;
    else if (name == "title")
        return std::string(gtk_window_get_title(window.window()) ? gtk_window_get_title(window.window())
                                                                 : "");
    else if (name == "scale_factor")
        return gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
    else if (name == "inner_size" || name == "outer_size") {
        int width = 0, height = 0;
        gtk_window_get_size(window.window(), &width, &height);
        return json{{"width", width}, {"height", height}};
    } else if (name == "inner_position" || name == "outer_position") {
        int x = 0, y = 0;
        gtk_window_get_position(window.window(), &x, &y);
        return json{{"x", x}, {"y", y}};
    } else
        return fail("operation window|" + std::string(name) + " is not available in this frame");
    return nullptr;
}

Result<json> event_operation(App::Impl& impl, WindowHost& caller, std::string_view name, const json& args) {
    auto event = text_arg(args, "event", name);
    if (!event)
        return fail(event.error());
    if (name == "listen" || name == "unlisten") {
        auto handler = args.find("handlerId");
        if (handler == args.end() || !handler->is_number_integer())
            return fail(std::string(name) + " needs the number handlerId");
        auto handler_id = handler->get<std::int64_t>();
        if (name == "unlisten") {
            impl.listeners.remove(caller.label(), *event, handler_id);
            return nullptr;
        }
        Listener listener{caller.label(), caller.document(), *event, handler_id, std::nullopt};
        auto own_window = args.find("ownWindow");
        if (own_window != args.end() && !own_window->is_boolean() && !own_window->is_null())
            return fail("listen needs ownWindow to be true or false");
        if (auto scope = args.find("windowLabel"); scope != args.end() && scope->is_string())
            listener.target_window = scope->get<std::string>();
        else if (own_window != args.end() && own_window->is_boolean() && own_window->get<bool>())
            listener.target_window = caller.label();
        impl.listeners.add(listener);
        impl.deliver_kept(listener);
        return handler_id;
    }
    json payload = args.contains("payload") ? args["payload"] : json(nullptr);
    if (name == "emit") {
        impl.deliver_event(*event, payload, std::nullopt);
        return nullptr;
    }
    if (name == "emit_to") {
        auto target = text_arg(args, "target", name);
        if (!target)
            return fail(target.error());
        impl.deliver_event(*event, payload, *target);
        return nullptr;
    }
    return fail("operation event|" + std::string(name) + " is not available in this frame");
}

Result<json> webview_operation(App::Impl& impl, std::string_view name, const json& args) {
    if (name == "create_webview_window") {
        auto options = window_options_from_json(args.contains("options") ? args["options"] : json::object());
        if (!options)
            return fail(options.error());
        auto opened = impl.open_window(*options);
        if (!opened)
            return fail(opened.error());
        return nullptr;
    }
    if (name == "get_all_webviews") {
        json labels = json::array();
        for (const auto& [label, host] : impl.windows)
            labels.push_back(label);
        return labels;
    }
    return fail("operation webview|" + std::string(name) + " is not available in this frame");
}

Result<json> path_operation(App::Impl& impl, std::string_view name, const json& args) {
    if (name == "resolve_directory") {
        auto directory = text_arg(args, "directory", name);
        if (!directory)
            return fail(directory.error());
        auto resolved = resolve_directory(*directory, impl.context.identity);
        if (!resolved)
            return fail(resolved.error());
        return *resolved;
    }
    return fail("operation path|" + std::string(name) + " is not available in this frame");
}

Result<json> app_operation(App::Impl& impl, std::string_view name) {
    const auto& identity = impl.context.identity;
    if (name == "name")
        return identity.product_name;
    if (name == "version")
        return identity.version;
    if (name == "identifier")
        return identity.identifier;
    if (name == "supports_multiple_windows")
        return true;
    return fail("operation app|" + std::string(name) + " is not available in this frame");
}

} // namespace

Result<json> run_operation(App::Impl& impl, WindowHost& caller, std::string_view operation,
                           const json& args) {
    auto separator = operation.find('|');
    if (separator == std::string_view::npos)
        return fail("operation " + std::string(operation) + " is not available in this frame");
    auto area = operation.substr(0, separator);
    auto name = operation.substr(separator + 1);
    if (area == "window")
        return window_operation(impl, caller, name, args);
    if (area == "event")
        return event_operation(impl, caller, name, args);
    if (area == "webview")
        return webview_operation(impl, name, args);
    if (area == "path")
        return path_operation(impl, name, args);
    if (area == "app")
        return app_operation(impl, name);
    return fail("operation " + std::string(operation) + " is not available in this frame");
}

} // namespace frame
