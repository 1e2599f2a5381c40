#include "../app/bridge_messages.hpp"
#include "application.hpp"
#include "window_host.hpp"
#include <frame/command_args.hpp>
#include <frame/large_buffer.hpp>

namespace frame {
namespace {

// Answers travel back to the page on the main thread, to the document that made the call; an answer for a
// document that has gone (reloaded, window closed) is dropped. A long text waits at an address that only that
// document is told, until the bridge fetches it.
CommandCall::Responder make_responder(App::Impl& impl, const WindowHost& caller, nlohmann::json id) {
    return [impl = &impl, label = caller.label(), document = caller.document(),
            id = std::move(id)](Result<nlohmann::json> outcome) {
        if (is_long_text_answer(outcome)) {
            auto text = std::make_shared<std::string>(std::move(outcome->get_ref<std::string&>()));
            run_on_main_thread([impl, label, document, id, text] {
                auto* host = impl->find_window(label);
                if (!host || host->document() != document)
                    return;
                auto addresses = impl->answer_pieces.put_pieces(std::move(*text), long_text_piece, label);
                for (auto& address : addresses)
                    address.insert(0, impl->scheme_origin());
                host->run_bridge_script(long_text_reply_script(id, addresses));
            });
            return;
        }
        auto script = reply_script(id, outcome);
        run_on_main_thread([impl, label, document, script = std::move(script)] {
            auto* host = impl->find_window(label);
            if (host && host->document() == document)
                host->run_bridge_script(script);
        });
    };
}

OneTimeUploads::Owner owner_of(const WindowHost& host) {
    return {host.label(), host.document()};
}

// The long texts sent ahead of a call, each put together from its pieces, claimed once each by the document
// they were sent from. Every piece is claimed, also after one fails.
Result<std::vector<std::string>> claim_uploads(App::Impl& impl, const WindowHost& caller,
                                               const std::vector<std::vector<std::string>>& texts) {
    const std::string origin = impl.scheme_origin();
    std::vector<std::string> bodies;
    std::optional<std::string> fault;
    for (const auto& addresses : texts) {
        std::vector<std::string> pieces;
        std::size_t size = 0;
        for (const auto& address : addresses) {
            auto piece = address.starts_with(origin)
                             ? impl.uploads.claim(std::string_view(address).substr(origin.size()), owner_of(caller))
                             : fail("a long text of the call was not sent");
            if (!piece) {
                fault = fault.value_or(piece.error());
                continue;
            }
            size += piece->size();
            pieces.push_back(std::move(*piece));
        }
        std::string body;
        reserve_large(body, size);
        for (const auto& piece : pieces)
            body.append(piece);
        bodies.push_back(std::move(body));
    }
    if (fault)
        return fail(*fault);
    return bodies;
}

} // namespace

namespace {

// Only the program's own pages: the bridge is injected only there, and the address is checked again here.
bool shows_own_page(const App::Impl& impl, WindowHost& caller) {
    const char* uri = webkit_web_view_get_uri(caller.view());
    return uri && impl.is_own_page(uri);
}

} // namespace

std::optional<std::string> reserve_upload(App::Impl& impl, WindowHost& caller) {
    if (!shows_own_page(impl, caller))
        return std::nullopt;
    return impl.scheme_origin() + impl.uploads.reserve(owner_of(caller));
}

bool receive_upload(App::Impl& impl, WindowHost& sender, std::string_view path) {
    return shows_own_page(impl, sender) && impl.uploads.start_receiving(path, owner_of(sender));
}

void handle_bridge_message(App::Impl& impl, WindowHost& caller, std::string_view text,
                           const std::vector<std::vector<std::string>>& uploads) {
    if (!shows_own_page(impl, caller))
        return;

    // Every call is answered once, a call that cannot be read too (with its id when that could be read).
    auto parsed = parse_bridge_call(text);
    auto responder = make_responder(impl, caller, std::move(parsed.id));
    auto bodies = claim_uploads(impl, caller, uploads); // claimed whatever becomes of the call
    if (!parsed.call) {
        responder(fail(parsed.call.error()));
        return;
    }
    auto& call = *parsed.call;
    if (!bodies) {
        responder(fail(bodies.error()));
        return;
    }
    if (auto attached = attach_long_texts(call, std::move(*bodies)); !attached) {
        responder(fail(attached.error()));
        return;
    }

    if (call.command.starts_with(operation_prefix)) {
        auto operation = std::string_view(call.command).substr(operation_prefix.size());
        if (auto allowed = impl.context.access_rules.check(operation); !allowed) {
            responder(fail(allowed.error()));
            return;
        }
        CommandCall operation_call(std::string(operation), std::move(call.args), caller.label(), std::move(responder));
        App app(impl);
        for (const auto& add_on : impl.add_ons)
            if (dispatch_command(add_on.operations, app, operation_call))
                return;
        if (!dispatch_command(frame_operations(), app, operation_call))
            operation_call.reject("operation " + std::string(operation) + " is not available in this frame");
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
