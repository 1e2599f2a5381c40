#pragma once
// The texts that cross the bridge between a page and the frame (see frame/web/README.md):
//   page -> frame  "frame:call"  {id, cmd, args, texts?}
//   frame -> page  "frame:reply" {id, ok: true, value} | {id, ok: false, error}
//   frame -> page  "frame:event" {event, payload, windowLabel?, handlerId}
#include <frame/json.hpp>
#include <frame/result.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

struct BridgeCall {
    nlohmann::json id;   // the page's own id, a number or a text
    std::string command; // a program command, or "plugin:<area>|<operation>"
    nlohmann::json args; // always an object
    // Arguments whose long texts were sent ahead of the call, one upload each, in this order; they are not in
    // args until attach_long_texts puts them there.
    std::vector<std::string> long_texts;
};

inline constexpr std::string_view operation_prefix = "plugin:";

// The DOM events of the protocol; frame/web/src/protocol.js names the same for pages.
namespace bridge_event {
inline constexpr std::string_view call = "frame:call";
inline constexpr std::string_view call_text = "frame:call-text";
inline constexpr std::string_view reply = "frame:reply";
inline constexpr std::string_view reply_value = "frame:reply-value";
inline constexpr std::string_view event = "frame:event";
inline constexpr std::string_view who_am_i = "frame:whoami";
inline constexpr std::string_view label = "frame:label";
} // namespace bridge_event

// The events the frame raises for a window, heard by the pages listening to that window. The page package
// names the same (window events in frame/web/src/protocol.js).
namespace window_event {
inline constexpr const char* focus = "frame://focus";
inline constexpr const char* blur = "frame://blur";
// Files dragged from outside: entering the page, moving over it (both with the position), dropped (with the
// paths and the position), leaving it.
inline constexpr const char* drag_enter = "frame://drag-enter";
inline constexpr const char* drag_over = "frame://drag-over";
inline constexpr const char* drag_drop = "frame://drag-drop";
inline constexpr const char* drag_leave = "frame://drag-leave";
// The system asks the window to close or the program to end: a page that listens closes its window itself.
inline constexpr const char* close_requested = "frame://close-requested";
} // namespace window_event

// The paths under the program's origin where long texts wait: a call's, sent ahead of it, and an answer's.
inline constexpr std::string_view bridge_upload_path = "/.frame/bridge/upload/";
inline constexpr std::string_view bridge_answer_path = "/.frame/bridge/answer/";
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

// Puts the bodies uploaded ahead of a call into its arguments, one per name in long_texts, in order. A body
// that is not valid UTF-8 is refused with the same text as a file that is not.
Result<void> attach_long_texts(BridgeCall& call, std::vector<std::string> bodies);

// JSON texts; invalid UTF-8 in answers is replaced, never thrown on.
std::string reply_detail(const nlohmann::json& id, const Result<nlohmann::json>& outcome);
std::string event_detail(std::string_view event, const nlohmann::json& payload,
                         std::optional<std::string_view> window_label, std::int64_t handler_id);

// A script for the bridge's world that hands detail to the page as a DOM event of this kind.
std::string delivery_script(std::string_view kind, std::string_view detail);

// Answers that are long texts (a whole file) are not wrapped in a reply's JSON text, which would escape them
// twice, nor put in a script: the bridge fetches the text's bytes once from a one-time address of the program
// and hands it to the page as it is, as the detail of a "frame:reply-value" event, with the "frame:reply"
// right after it saying {id, ok: true, valueFollows: true}.
inline constexpr std::size_t long_text_answer = 64 * 1024;
bool is_long_text_answer(const Result<nlohmann::json>& outcome);
// The script for an answer that is not a long text.
std::string reply_script(const nlohmann::json& id, const Result<nlohmann::json>& outcome);
// A long text answer waits in pieces of at most this many bytes, which the bridge fetches in parallel and joins.
inline constexpr std::size_t long_text_piece = 4 * 1024 * 1024;
// The script for a long text answer (is_long_text_answer) whose pieces wait at addresses, in order.
std::string long_text_reply_script(const nlohmann::json& id, const std::vector<std::string>& addresses);

// The bridge script of one window (bridge_script/bridge.js, embedded at build time), injected at document start
// into the top frame of the program's own pages, in its own world. It also tells the page its window's label
// ("frame:whoami" answered by "frame:label"). Long texts of a call ("frame:call-text" events just before the
// "frame:call") travel ahead of it in pieces of at most piece_chars characters (upload_piece_chars), each the body of a
// POST to a one-time address asked of the handler upload_handler_name, in parallel; the call is then posted as
// {call: <the call's text>, uploads: [[<the addresses of the first text's pieces>], ...]}, also when a piece
// failed to go: its call then fails in the frame, which releases every piece the call names.
std::string bridge_script(std::string_view window_label, std::string_view handler_name,
                          std::string_view upload_handler_name, std::size_t piece_chars);

// The characters of one uploaded piece: 4 Mi; under a file-size limit (`ulimit -f`, in bytes) small enough
// that a piece in UTF-8 (at most 3 bytes a character) stays well under it. The engine hands a request body to
// the program through shared memory, which the system counts as a file: a body past the limit is never
// delivered, and its call would wait for good.
std::size_t upload_piece_chars(std::optional<std::uint64_t> file_size_limit);

// The message handler that hands the bridge one-time upload addresses.
inline std::string upload_handler_name(std::string_view frame_name) {
    return std::string(frame_name) + "-upload";
}

} // namespace frame
