#pragma once
// The texts that cross the bridge between a page and the frame (see frame/web/README.md):
//   page -> frame  "frame:call"  {id, cmd, args}
//   frame -> page  "frame:reply" {id, ok: true, value} | {id, ok: false, error}
//   frame -> page  "frame:event" {event, payload, windowLabel?, handlerId}
#include <frame/result.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

struct BridgeCall {
    nlohmann::json id;   // the page's own id, a number or a text
    std::string command; // a program command, or "plugin:<area>|<operation>"
    nlohmann::json args; // always an object
};

inline constexpr std::string_view operation_prefix = "plugin:";
// The bridge's script world and message handler are named after the program's frame name.
inline std::string bridge_world_name(std::string_view frame_name) {
    return std::string(frame_name) + "-bridge";
}

// Arguments may nest this many levels deep (the arguments object itself is the first level); a deeper call is
// answered with an error before any value is built from it.
inline constexpr int bridge_args_max_depth = 128;

// Every text the page sends is a call that gets exactly one answer. A call that cannot be read (not JSON, not an
// object, too deep, a bad command or arguments) parses with an error to answer. The id is the page's own (a
// number or a text) when it can be read, otherwise null, which no waiting call of the page matches.
struct ParsedCall {
    nlohmann::json id;
    Result<BridgeCall> call;
};
ParsedCall parse_bridge_call(std::string_view text);

// JSON texts; invalid UTF-8 in answers is replaced, never thrown on.
std::string reply_detail(const nlohmann::json& id, const Result<nlohmann::json>& outcome);
std::string event_detail(std::string_view event, const nlohmann::json& payload,
                         std::optional<std::string_view> window_label, std::int64_t handler_id);
std::string to_json_text(const nlohmann::json& value);

// A script for the bridge's world that hands detail to the page as a DOM event of this kind.
std::string delivery_script(std::string_view kind, std::string_view detail);

// The bridge script of one window, injected at document start into the top frame of the program's own pages,
// in its own world. It also tells the page its window's label ("frame:whoami" answered by "frame:label").
std::string bridge_script(std::string_view window_label, std::string_view handler_name);

} // namespace frame
