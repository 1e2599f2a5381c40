#include "bridge_messages.hpp"
#include <algorithm>
#include <frame/embedded_files.hpp>
#include <frame/utf8.hpp>

// The bridge's in-page script, embedded at build time from bridge_script/: one file, "/bridge.js".
std::span<const frame::EmbeddedFile> frame_bridge_script();

namespace frame {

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
    auto parsed_text = parse_json(text);
    if (!parsed_text || !parsed_text->is_object())
        return {nullptr, fail("the call is not a JSON object")};
    json& message = *parsed_text;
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
    return json_text(reply);
}

std::string event_detail(std::string_view event, const nlohmann::json& payload,
                         std::optional<std::string_view> window_label, std::int64_t handler_id) {
    nlohmann::json detail{{"event", event}, {"payload", payload}, {"handlerId", handler_id}};
    if (window_label)
        detail["windowLabel"] = *window_label;
    return json_text(detail);
}

std::string delivery_script(std::string_view kind, std::string_view detail) {
    // Both arguments become JSON string literals, which are valid script string literals.
    return "window.__frameDeliver(" + json_text(nlohmann::json(kind)) + "," +
           json_text(nlohmann::json(detail)) + ");";
}

bool is_long_text_answer(const Result<nlohmann::json>& outcome) {
    return outcome && outcome->is_string() && outcome->get_ref<const std::string&>().size() >= long_text_answer;
}

std::string reply_script(const nlohmann::json& id, const Result<nlohmann::json>& outcome) {
    return delivery_script(bridge_event::reply, reply_detail(id, outcome));
}

std::string long_text_reply_script(const nlohmann::json& id, const std::vector<std::string>& addresses) {
    nlohmann::json reply{{"id", id}, {"ok", true}, {"valueFollows", true}};
    return "window.__frameDeliverFetched(" + json_text(nlohmann::json(addresses)) + "," +
           json_text(json_text(reply)) + ");";
}

std::size_t upload_piece_chars(std::optional<std::uint64_t> file_size_limit) {
    constexpr std::uint64_t whole = long_text_piece;
    constexpr std::uint64_t smallest = 1024;
    if (!file_size_limit)
        return whole;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(*file_size_limit / 8, smallest, whole));
}

std::string bridge_script(std::string_view window_label, std::string_view handler_name,
                          std::string_view upload_handler_name, std::size_t piece_chars) {
    // The script is one function expression, called here with the window's settings and the protocol's names.
    static const std::string source = [] {
        auto bytes = EmbeddedFiles(frame_bridge_script()).read("/bridge.js");
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(() => {})");
    }();
    const json settings{
        {"label", window_label},
        {"handler", handler_name},
        {"uploadHandler", upload_handler_name},
        {"events",
         {{"call", bridge_event::call},
          {"callText", bridge_event::call_text},
          {"reply", bridge_event::reply},
          {"replyValue", bridge_event::reply_value},
          {"whoAmI", bridge_event::who_am_i},
          {"label", bridge_event::label}}},
        {"piece", piece_chars},
    };
    return "(" + source + ")(" + json_text(settings) + ");";
}

} // namespace frame
