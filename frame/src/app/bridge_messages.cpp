#include "bridge_messages.hpp"
#include <algorithm>
#include <frame/utf8.hpp>

namespace frame {

std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

using json = nlohmann::json;

// Reads a call's text once without building a value from it: how deep it nests, the top-level "id" and "cmd"
// as far as the text is read, and the JSON reader's description of the first fault. It stops at the first
// level past the bound, so no deep value is ever built, copied or destroyed.
class CallScan final : public nlohmann::json_sax<json> {
  public:
    static constexpr std::size_t max_depth = bridge_args_max_depth + 1; // the call object holds the arguments

    std::optional<json> id; // the top-level "id" when it is a number or a text
    std::optional<std::string> command;
    bool too_deep = false;
    std::string fault;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t value) override { return number(value); }
    bool number_unsigned(number_unsigned_t value) override { return number(value); }
    bool number_float(number_float_t value, const string_t&) override { return number(value); }
    bool string(string_t& value) override {
        if (at_top_key("id"))
            id = value;
        if (at_top_key("cmd"))
            command = value;
        return true;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool key(string_t& name) override {
        if (m_depth == 1)
            m_key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // The reader's text without its "[json.exception...] " tag.
        std::string_view what = error.what();
        if (auto tag_end = what.find("] "); what.starts_with("[") && tag_end != std::string_view::npos)
            what.remove_prefix(tag_end + 2);
        fault = what;
        return false;
    }

  private:
    bool at_top_key(std::string_view name) const { return m_depth == 1 && m_key == name; }
    template <typename Number> bool number(Number value) {
        if (at_top_key("id"))
            id = value;
        return true;
    }
    bool enter() {
        if (at_top_key("id"))
            id.reset(); // a later "id" replaces an earlier one, as in the value that is built
        if (++m_depth > max_depth) {
            too_deep = true;
            return false;
        }
        return true;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
    std::string m_key;
};

} // namespace

ParsedCall parse_bridge_call(std::string_view text) {
    CallScan scan;
    if (!json::sax_parse(text, &scan)) {
        json id = scan.id ? std::move(*scan.id) : json(nullptr);
        if (scan.too_deep)
            return {std::move(id), fail("the arguments of " + scan.command.value_or("the call") +
                                        " nest deeper than " + std::to_string(bridge_args_max_depth) +
                                        " levels")};
        return {std::move(id), fail("the call is not valid JSON: " + scan.fault)};
    }
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return {nullptr, fail("the call is not a JSON object")};
    auto id = message.find("id");
    if (id == message.end() || !(id->is_number() || id->is_string()))
        return {nullptr, fail("the call has no id")};
    ParsedCall parsed{*id, fail("")};
    auto command = message.find("cmd");
    // An empty name is a name too: it matches no command and is answered as an unknown one.
    if (command == message.end() || !command->is_string()) {
        parsed.call = fail("the call names no command");
        return parsed;
    }
    json args = json::object();
    if (auto given = message.find("args"); given != message.end() && !given->is_null()) {
        if (!given->is_object()) {
            parsed.call = fail("the arguments of " + command->get<std::string>() + " must be a JSON object");
            return parsed;
        }
        args = std::move(*given);
    }
    std::vector<std::string> long_texts;
    if (auto texts = message.find("texts"); texts != message.end() && !texts->is_null()) {
        bool names = texts->is_array();
        for (const auto& name : *texts)
            names = names && name.is_string();
        if (!names) {
            parsed.call = fail("the long texts of " + command->get<std::string>() + " must be named by a list of texts");
            return parsed;
        }
        long_texts = texts->get<std::vector<std::string>>();
    }
    parsed.call = BridgeCall{*id, command->get<std::string>(), std::move(args), std::move(long_texts)};
    return parsed;
}

Result<void> attach_long_texts(BridgeCall& call, std::vector<std::string> bodies) {
    if (bodies.size() != call.long_texts.size())
        return fail("the long texts of " + call.command + " did not arrive");
    for (std::size_t index = 0; index < bodies.size(); ++index) {
        if (!is_valid_utf8(bodies[index]))
            return fail("stream did not contain valid UTF-8");
        call.args[call.long_texts[index]] = std::move(bodies[index]);
    }
    call.long_texts.clear();
    return {};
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

bool is_long_text_answer(const Result<nlohmann::json>& outcome) {
    return outcome && outcome->is_string() && outcome->get_ref<const std::string&>().size() >= long_text_answer;
}

std::string reply_script(const nlohmann::json& id, const Result<nlohmann::json>& outcome) {
    return delivery_script("frame:reply", reply_detail(id, outcome));
}

std::string long_text_reply_script(const nlohmann::json& id, const std::vector<std::string>& addresses) {
    nlohmann::json reply{{"id", id}, {"ok", true}, {"valueFollows", true}};
    return "window.__frameDeliverFetched(" + to_json_text(nlohmann::json(addresses)) + "," +
           to_json_text(to_json_text(reply)) + ");";
}

std::size_t upload_piece_chars(std::optional<std::uint64_t> file_size_limit) {
    constexpr std::uint64_t whole = 4 * 1024 * 1024;
    constexpr std::uint64_t smallest = 1024;
    if (!file_size_limit)
        return whole;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(*file_size_limit / 8, smallest, whole));
}

std::string bridge_script(std::string_view window_label, std::string_view handler_name,
                          std::string_view upload_handler_name, std::size_t piece_chars) {
    // Runs in the bridge's own script world: the page's scripts cannot see this code or the message handler.
    // The two worlds share only the document, and event details cross as strings.
    return "(() => {\n  const label = " + to_json_text(nlohmann::json(window_label)) + ";\n  const handler = " +
           to_json_text(nlohmann::json(handler_name)) + ";\n  const uploadHandler = " +
           to_json_text(nlohmann::json(upload_handler_name)) + ";\n  const PIECE = " + std::to_string(piece_chars) +
           ";" + R"js(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[handler];
  const uploads = handlers && handlers[uploadHandler];
  if (!channel || !uploads) return;
  // Long texts go ahead of their call in pieces, each the body of a POST to an address used once, all at
  // once: pieces travel far faster than one whole text. The call follows with the addresses. Calls reach the
  // frame in the order the page made them.
  const pieces = (text) => {
    const cut = [];
    for (let start = 0; start < text.length; ) {
      let end = Math.min(text.length, start + PIECE);
      const last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last < 0xdc00) end++; // keeps a surrogate pair whole
      cut.push(text.slice(start, end));
      start = end;
    }
    return cut;
  };
  const upload = async (piece) => {
    const address = await uploads.postMessage(null);
    const response = await fetch(address, { method: "POST", body: piece });
    if (!response.ok) throw new Error(String(response.status));
    return address;
  };
  const uploadText = (text) => Promise.all(pieces(text).map(upload));
  let texts = [];
  let sending = Promise.resolve();
  let waiting = 0;
  document.addEventListener("frame:call-text", (event) => {
    if (typeof event.detail === "string") texts.push(event.detail);
  });
  document.addEventListener("frame:call", (event) => {
    const callTexts = texts;
    texts = [];
    if (typeof event.detail !== "string") return;
    const call = event.detail;
    if (callTexts.length === 0 && waiting === 0) {
      channel.postMessage(call);
      return;
    }
    waiting++;
    const addresses = callTexts.length === 0 ? Promise.resolve(null) : Promise.all(callTexts.map(uploadText));
    sending = Promise.all([addresses.catch(() => []), sending]).then(([uploaded]) => {
      waiting--;
      channel.postMessage(uploaded === null ? call : { call, uploads: uploaded });
    });
  });
  document.addEventListener("frame:whoami", () => {
    document.dispatchEvent(new CustomEvent("frame:label", { detail: label }));
  });
  window.__frameDeliver = (kind, detail) => {
    document.dispatchEvent(new CustomEvent(kind, { detail }));
  };
  window.__frameDeliverValue = (value, reply) => {
    document.dispatchEvent(new CustomEvent("frame:reply-value", { detail: value }));
    document.dispatchEvent(new CustomEvent("frame:reply", { detail: reply }));
  };
  // A long answer comes in pieces, fetched all at once and joined. Each piece is read as a stream and its
  // bytes decoded as they come (a byte order mark stays in the text). Read whole, a piece would first be
  // copied into a buffer of its own and then decoded: two more copies of the text to fill, which on a machine
  // where fresh memory is costly take longer than the transfer.
  const fetchPiece = async (address) => {
    const response = await fetch(address);
    if (!response.ok) throw new Error(String(response.status));
    const decoder = new TextDecoder("utf-8", { ignoreBOM: true });
    const reader = response.body.getReader();
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(decoder.decode(value, { stream: true }));
    }
    parts.push(decoder.decode());
    return parts;
  };
  window.__frameDeliverFetched = (addresses, reply) => {
    Promise.all(addresses.map(fetchPiece))
      .then(
        (pieces) => window.__frameDeliverValue(pieces.flat().join(""), reply),
        (error) => {
          const { id } = JSON.parse(reply);
          const failed = { id, ok: false, error: "the answer could not be fetched: " + error.message };
          window.__frameDeliver("frame:reply", JSON.stringify(failed));
        },
      );
  };
})();)js";
}

} // namespace frame
