#include "../app/bridge_messages.hpp"
#include "application.hpp"
#include "window_host.hpp"
#include <frame/command_args.hpp>

namespace frame {
namespace {

// Answers travel back to the page on the main thread, to the document that made the call; an answer for a
// document that has gone (reloaded, window closed) is dropped.
CommandCall::Responder make_responder(App::Impl& impl, const WindowHost& caller, nlohmann::json id) {
    return [impl = &impl, label = caller.label(), document = caller.document(),
            id = std::move(id)](Result<nlohmann::json> outcome) {
        auto script = reply_script(id, outcome);
        run_on_main_thread([impl, label, document, script = std::move(script)] {
            auto* host = impl->find_window(label);
            if (host && host->document() == document)
                host->run_bridge_script(script);
        });
    };
}

const AddOnOperation* find_add_on_operation(const App::Impl& impl, std::string_view name) {
    for (const auto& add_on : impl.add_ons)
        for (const auto& operation : add_on.operations)
            if (operation.name == name && operation.run)
                return &operation;
    return nullptr;
}

} // namespace

void handle_bridge_message(App::Impl& impl, WindowHost& caller, std::string_view text) {
    // Only the program's own pages: the bridge is injected only there, and the address is checked again here.
    const char* uri = webkit_web_view_get_uri(caller.view());
    if (!uri || !impl.is_own_page(uri))
        return;

    // Every call is answered once, a call that cannot be read too (with its id when that could be read).
    auto parsed = parse_bridge_call(text);
    auto responder = make_responder(impl, caller, std::move(parsed.id));
    if (!parsed.call) {
        responder(fail(parsed.call.error()));
        return;
    }
    auto& call = *parsed.call;

    if (call.command.starts_with(operation_prefix)) {
        auto operation = std::string_view(call.command).substr(operation_prefix.size());
        if (auto allowed = impl.context.access_rules.check(operation); !allowed) {
            responder(fail(allowed.error()));
            return;
        }
        if (const AddOnOperation* contributed = find_add_on_operation(impl, operation)) {
            CommandCall operation_call(std::string(operation), std::move(call.args), caller.label(),
                                       std::move(responder));
            App app(impl);
            contributed->run(app, operation_call);
            return;
        }
        responder(run_operation(impl, caller, operation, call.args));
        return;
    }

    CommandCall command(call.command, std::move(call.args), caller.label(), std::move(responder));
    bool handled = false;
    if (impl.command_handler) {
        App app(impl);
        handled = impl.command_handler(app, command);
    }
    if (!handled && !command.answered())
        command.reject(unknown_command_text(command.command()));
}

} // namespace frame
