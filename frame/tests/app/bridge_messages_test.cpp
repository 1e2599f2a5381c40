/*
 * Tests the bridge message layer. It checks how a page's call text becomes an id plus a call or an
 * error text, and the nesting limit on arguments. It checks the JSON texts of replies and events,
 * the quoting of the delivery script, and how long texts are joined to a call's arguments. It also
 * checks that the page's protocol file and the bridge script use the frame's event names and
 * sizes.
 */
#include "app/bridge_messages.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using frame::parse_bridge_call;
using json = nlohmann::json;

TEST(BridgeMessages, ParsesCallsAndNamesWhatIsWrong) {
    struct Case {
        const char* text;
        bool has_id;
        const char* error; // nullptr: a valid call
    };
    const Case cases[] = {
        {R"({"id":1,"cmd":"show_main_window","args":{}})", true, nullptr},
        {R"({"id":"a7","cmd":"plugin:window|minimize"})", true, nullptr},
        {R"({"id":2,"cmd":"exit_app","args":null})", true, nullptr},
        {R"({"id":3,"cmd":"launch_tool","args":[1]})", true,
         "the arguments of launch_tool must be a JSON object"},
        {R"({"id":4,"args":{}})", true, "the call names no command"},
        {R"({"id":5,"cmd":""})", true, nullptr},
        {R"({"id":6,"cmd":7})", true, "the call names no command"},
        {R"({"cmd":"exit_app"})", false, "the call has no id"},
        {R"({"id":{},"cmd":"exit_app"})", false, "the call has no id"},
        {"not json", false, "the call is not valid JSON: "},
        {"[1,2]", false, "the call is not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_bridge_call(c.text);
        // The id is checked even for refused calls, since it is what lets a refusal be answered.
        EXPECT_EQ(!parsed.id.is_null(), c.has_id);
        if (c.error) {
            ASSERT_FALSE(parsed.call);
            // A prefix match, because the invalid-JSON case carries the reader's own message after
            // the fixed text.
            EXPECT_TRUE(parsed.call.error().starts_with(c.error)) << parsed.call.error();
        } else {
            ASSERT_TRUE(parsed.call) << parsed.call.error();
            EXPECT_TRUE(parsed.call->args.is_object());
        }
    }
}

// Calls the JSON reader refuses still get their one answer: with the page's id when it comes before the fault,
// and an error that says what is wrong.
TEST(BridgeMessages, UnreadableCallsAreAnsweredWithTheirIdAndTheFault) {
    struct Case {
        std::string text;
        json id;
        const char* error_part;
    };
    // The cases are a lone high surrogate escape, a lone low surrogate, an incomplete UTF-8
    // sequence, an overflowing number, and a text cut off mid-object. The id comes back only when
    // it was read before the fault: for 1e400 as the id, and where args come before the id, it
    // stays null.
    const Case cases[] = {
        {R"({"id":7,"cmd":"launch_tool","args":{"toolId":"\ud83d"}})", 7, "surrogate"},
        {R"({"id":"k","cmd":"x","args":{"a":"\udc00 alone"}})", "k", "surrogate"},
        {"{\"id\":8,\"cmd\":\"x\",\"args\":{\"a\":\"\xF0\x9F\"}}", 8, "UTF-8"},
        {R"({"id":1e400,"cmd":"exit_app"})", nullptr, "number overflow parsing '1e400'"},
        {R"({"id":9,"cmd":"x","args":{"n":-1e400}})", 9, "number overflow"},
        {R"({"id":10,"cmd":"x","args":{)", 10, "syntax error"},
        {R"({"args":{"a":"\ud800"},"id":11})", nullptr, "surrogate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_bridge_call(c.text);
        EXPECT_EQ(parsed.id, c.id);
        ASSERT_FALSE(parsed.call);
        EXPECT_TRUE(parsed.call.error().starts_with("the call is not valid JSON: ")) << parsed.call.error();
        EXPECT_NE(parsed.call.error().find(c.error_part), std::string::npos) << parsed.call.error();
    }
}

// Deeply nested arguments are refused before any value is built from them: neither parsing, copying nor
// destroying them may run out of stack.
TEST(BridgeMessages, ArgumentsNestingPastTheBoundAreRefused) {
    // levels counts the arguments object itself; arrays fill the levels below it.
    const auto nested_arrays = [](int levels) {
        // For example, levels 3 gives {"id":3,"cmd":"launch_tool","args":{"a":[[]]}}: the args
        // object plus two arrays. The final "}}" closes args and the whole call.
        std::string text = R"({"id":3,"cmd":"launch_tool","args":{"a":)";
        return text.append(levels - 1, '[').append(levels - 1, ']').append("}}");
    };
    // Exactly the bound is accepted; one past it is refused, and 100000 levels checks that refusal
    // happens without deep recursion.
    auto deepest = parse_bridge_call(nested_arrays(frame::bridge_args_max_depth));
    ASSERT_TRUE(deepest.call) << deepest.call.error();
    for (int levels : {frame::bridge_args_max_depth + 1, 100'000}) {
        auto parsed = parse_bridge_call(nested_arrays(levels));
        EXPECT_EQ(parsed.id, 3);
        ASSERT_FALSE(parsed.call);
        EXPECT_EQ(parsed.call.error(), "the arguments of launch_tool nest deeper than 128 levels");
    }

    // 100000 nested objects each opened by {"k": and then closed by 100000 braces; the last brace
    // closes the call itself.
    std::string objects = R"({"id":"o","cmd":"x","args":)";
    for (int level = 0; level < 100'000; ++level)
        objects.append(R"({"k":)");
    objects.append("1").append(100'000, '}').append("}");
    auto parsed = parse_bridge_call(objects);
    EXPECT_EQ(parsed.id, "o");
    ASSERT_FALSE(parsed.call);
    EXPECT_EQ(parsed.call.error(), "the arguments of x nest deeper than 128 levels");
}

TEST(BridgeMessages, RepliesAndEventsAreJsonTextsEvenForInvalidUtf8) {
    // Each detail text is parsed back so the comparison is on JSON values. A success carries id,
    // ok true and value, and a failure carries id, ok false and error.
    auto ok = frame::parse_json(frame::reply_detail(7, json{{"path", "/x"}})).value();
    EXPECT_EQ(ok, (json{{"id", 7}, {"ok", true}, {"value", {{"path", "/x"}}}}));

    auto refused = frame::parse_json(frame::reply_detail("k", frame::fail("Command nope not found"))).value();
    EXPECT_EQ(refused, (json{{"id", "k"}, {"ok", false}, {"error", "Command nope not found"}}));

    // A path with bytes that are not UTF-8 must not stop the answer.
    auto replaced = frame::parse_json(frame::reply_detail(1, json(std::string("/tmp/\xff\xfe")))).value();
    // Each of the two invalid bytes becomes the replacement character U+FFFD, encoded in UTF-8.
    EXPECT_EQ(replaced["value"], "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD");

    auto event = frame::parse_json(frame::event_detail("frame://blur", nullptr, "mainWin", 3)).value();
    EXPECT_EQ(
        event,
        (json{
            {"event", "frame://blur"}, {"payload", nullptr}, {"handlerId", 3}, {"windowLabel", "mainWin"}}));
    // With no window label the key is left out entirely rather than written as null.
    EXPECT_FALSE(frame::parse_json(frame::event_detail("x", 1, std::nullopt, 1)).value().contains("windowLabel"));
}

TEST(BridgeMessages, DeliveryScriptQuotesTheDetail) {
    auto script = frame::delivery_script("frame:reply", R"({"a":"</script>\"'\n"})");
    // The detail goes in as a quoted script string: its quotes, backslashes and newline are
    // escaped again, while the single quote and </script> stay as they are.
    EXPECT_EQ(script, R"(window.__frameDeliver("frame:reply","{\"a\":\"</script>\\\"'\\n\"}");)");
}

// Long texts sent ahead of a call join its arguments by the names the call lists, in order, byte for byte; a
// body that is not UTF-8 text, or a missing one, rejects the call.
TEST(BridgeMessages, LongTextsSentAheadJoinTheArgumentsTheCallNames) {
    // The "texts" list names the arguments that the long bodies sent ahead will fill; the call
    // keeps those names in long_texts.
    auto parsed = parse_bridge_call(R"({"id":1,"cmd":"save","args":{"path":"/a.md"},"texts":["content","title"]})");
    ASSERT_TRUE(parsed.call) << parsed.call.error();
    EXPECT_EQ(parsed.call->long_texts, (std::vector<std::string>{"content", "title"}));
    const std::string text = "# 标题 \xF0\x9F\x93\x9D\n\"quoted\" \\ \x01\n";
    auto call = *parsed.call;
    // Bodies pair with names by position, so the first fills content and the second fills title,
    // and an empty body is allowed.
    ASSERT_TRUE(frame::attach_long_texts(call, {text, ""}));
    EXPECT_EQ(call.args, (json{{"path", "/a.md"}, {"content", text}, {"title", ""}}));

    struct Case {
        std::vector<std::string> bodies;
        const char* error;
    };
    // Too few or too many bodies give the same "did not arrive" error. A cut-off sequence or an
    // invalid byte pair in any body gives the UTF-8 error.
    const Case faults[] = {
        {{"one"}, "the long texts of save did not arrive"},
        {{"one", "two", "three"}, "the long texts of save did not arrive"},
        {{"fine", "\xF0\x9F\x93"}, "stream did not contain valid UTF-8"},
        {{"\xC0\xAF", "fine"}, "stream did not contain valid UTF-8"},
    };
    for (const auto& fault : faults) {
        auto faulty = *parsed.call;
        auto attached = frame::attach_long_texts(faulty, fault.bodies);
        ASSERT_FALSE(attached);
        EXPECT_EQ(attached.error(), fault.error);
    }

    // "texts" must be an array of strings: a single string or a number in the list is refused.
    for (const char* text : {R"({"id":2,"cmd":"save","texts":"content"})", R"({"id":2,"cmd":"save","texts":[1]})"}) {
        auto refused = parse_bridge_call(text);
        ASSERT_FALSE(refused.call);
        EXPECT_EQ(refused.call.error(), "the long texts of save must be named by a list of texts");
    }
}

// The page package names the protocol's events, the window events and sizes as the frame does, and the bridge script is called with
// the frame's names.
TEST(BridgeMessages, ThePagePackageAndTheBridgeScriptUseTheFramesNames) {
    // Reads the protocol file named by FRAME_WEB_PROTOCOL_FILE and searches for exact export
    // lines, newline included, so any change of spacing or quoting there fails this check.
    std::ifstream file(FRAME_WEB_PROTOCOL_FILE);
    ASSERT_TRUE(file) << FRAME_WEB_PROTOCOL_FILE;
    const std::string protocol{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::pair<const char*, std::string_view> events[] = {
        {"CALL", frame::bridge_event::call},           {"CALL_TEXT", frame::bridge_event::call_text},
        {"REPLY", frame::bridge_event::reply},         {"REPLY_VALUE", frame::bridge_event::reply_value},
        {"EVENT", frame::bridge_event::event},         {"WHO_AM_I", frame::bridge_event::who_am_i},
        {"LABEL", frame::bridge_event::label},
        {"WINDOW_FOCUS", frame::window_event::focus},  {"WINDOW_BLUR", frame::window_event::blur},
        {"DRAG_ENTER", frame::window_event::drag_enter}, {"DRAG_OVER", frame::window_event::drag_over},
        {"DRAG_DROP", frame::window_event::drag_drop}, {"DRAG_LEAVE", frame::window_event::drag_leave},
        {"CLOSE_REQUESTED", frame::window_event::close_requested},
    };
    for (const auto& [name, value] : events)
        EXPECT_NE(protocol.find("export const " + std::string(name) + " = '" + std::string(value) + "'\n"),
                  std::string::npos)
            << name;
    // The 64 KiB long-text size must match LONG_TEXT on the page side.
    EXPECT_EQ(frame::long_text_answer, 64u * 1024);
    EXPECT_NE(protocol.find("export const LONG_TEXT = 64 * 1024\n"), std::string::npos);

    // The script is a parenthesised function called with one JSON configuration. Its piece value
    // 4194304 is upload_piece_chars(std::nullopt), which is long_text_piece.
    auto script = frame::bridge_script("mainWin", "larkspur", "larkspur-upload", frame::upload_piece_chars(std::nullopt));
    EXPECT_TRUE(script.starts_with("(// The bridge script of one window")) << script.substr(0, 80);
    EXPECT_TRUE(script.ends_with(
        R"()({"events":{"call":"frame:call","callText":"frame:call-text","label":"frame:label","reply":"frame:reply",)"
        R"("replyValue":"frame:reply-value","whoAmI":"frame:whoami"},"handler":"larkspur","label":"mainWin",)"
        R"("piece":4194304,"uploadHandler":"larkspur-upload"});)"))
        << script.substr(script.size() - 300);
}

// Under a file-size limit an uploaded piece stays well under it even in UTF-8 (3 bytes a character).
TEST(BridgeScript, UploadPiecesStayUnderTheFileSizeLimit) {
    // With no limit, or a huge one such as 2^40, the piece is long_text_piece. A 200000 limit
    // gives 25000 characters, at most 75000 bytes at 3 bytes each. A tiny limit of 100 still gives
    // 1024.
    EXPECT_EQ(frame::upload_piece_chars(std::nullopt), frame::long_text_piece);
    EXPECT_EQ(frame::upload_piece_chars(200000), 25000u);
    EXPECT_EQ(frame::upload_piece_chars(100), 1024u);
    EXPECT_EQ(frame::upload_piece_chars(std::uint64_t{1} << 40), frame::long_text_piece);
}
