#include "bridge_messages.hpp"

namespace frame {

std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ParsedCall parse_bridge_call(std::string_view text) {
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return {std::nullopt, fail("the call is not a JSON object")};
    auto id = message.find("id");
    if (id == message.end() || !(id->is_number() || id->is_string()))
        return {std::nullopt, fail("the call has no id")};
    ParsedCall parsed{*id, fail("")};
    auto command = message.find("cmd");
    // An empty name is a name too: it matches no command and is answered as an unknown one.
    if (command == message.end() || !command->is_string()) {
        parsed.call = fail("the call names no command");
        return parsed;
    }
    nlohmann::json args = nlohmann::json::object();
    if (auto given = message.find("args"); given != message.end() && !given->is_null()) {
        if (!given->is_object()) {
            parsed.call = fail("the arguments of " + command->get<std::string>() + " must be a JSON object");
            return parsed;
        }
        args = *given;
    }
    parsed.call = BridgeCall{*id, command->get<std::string>(), std::move(args)};
    return parsed;
}

std::string reply_detail(const nlohmann::json& id, const Result<nlohmann::json>& outcome) {
    nlohmann::json reply{{"id", id}, {"ok", outcome.has_value()}};
    if (outcome)
        reply["value"] = *outcome;
    else
        reply["error"] = outcome.error();
    return to_json_text(reply);
}

std::string event_detail(std::string_view event, const nlohmann::json& payload,
                         std::optional<std::string_view> window_label, std::int64_t handler_id) {
    nlohmann::json detail{{"event", event}, {"payload", payload}, {"handlerId", handler_id}};
    if (window_label)
        detail["windowLabel"] = *window_label;
    return to_json_text(detail);
}

std::string delivery_script(std::string_view kind, std::string_view detail) {
    // Both arguments become JSON string literals, which are valid script string literals.
    return "window.__frameDeliver(" + to_json_text(nlohmann::json(kind)) + "," +
           to_json_text(nlohmann::json(detail)) + ");";
}

std::string bridge_script(std::string_view window_label, std::string_view handler_name) {
    // Runs in the bridge's own script world: the page's scripts cannot see this code or the message handler.
    // The two worlds share only the document, and event details cross as strings.
    return "(() => {\n  const label = " + to_json_text(nlohmann::json(window_label)) + ";\n  const handler = " +
           to_json_text(nlohmann::json(handler_name)) + ";" + R"js(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[handler];
  if (!channel) return;
  document.addEventListener("frame:call", (event) => {
    if (typeof event.detail === "string") channel.postMessage(event.detail);
  });
  document.addEventListener("frame:whoami", () => {
    document.dispatchEvent(new CustomEvent("frame:label", { detail: label }));
  });
  window.__frameDeliver = (kind, detail) => {
    document.dispatchEvent(new CustomEvent(kind, { detail }));
  };
})();)js";
}

} // namespace frame
