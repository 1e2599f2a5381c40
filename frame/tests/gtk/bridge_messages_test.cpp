/*
 * Checks the page bridge's messages. parse_bridge_call splits a JSON text into an optional id and
 * either a call or the text of what is wrong. reply_detail and event_detail build the JSON texts
 * sent to the page, and delivery_script wraps a detail in a call to window.__frameDeliver.
 */
#include "app/bridge_messages.hpp"
#include <gtest/gtest.h>

using frame::parse_bridge_call;
using json = nlohmann::json;

TEST(BridgeMessages, ParsesCallsAndNamesWhatIsWrong) {
    struct Case {
        const char* text;
        bool has_id;
        const char* error; // nullptr: a valid call
    };
    // An id may be a number or a string, and it is kept even when the call is refused, so a
    // refusal can still be answered. Missing or null args become an object, an array is refused,
    // and an empty command name is accepted.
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
        {"not json", false, "the call is not a JSON object"},
        {"[1,2]", false, "the call is not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parse_bridge_call(c.text);
        EXPECT_EQ(parsed.id.has_value(), c.has_id);
        if (c.error) {
            ASSERT_FALSE(parsed.call);
            EXPECT_EQ(parsed.call.error(), c.error);
        } else {
            ASSERT_TRUE(parsed.call) << parsed.call.error();
            EXPECT_TRUE(parsed.call->args.is_object());
        }
    }
}

TEST(BridgeMessages, RepliesAndEventsAreJsonTextsEvenForInvalidUtf8) {
    auto ok = json::parse(frame::reply_detail(7, json{{"path", "/x"}}));
    EXPECT_EQ(ok, (json{{"id", 7}, {"ok", true}, {"value", {{"path", "/x"}}}}));

    auto refused = json::parse(frame::reply_detail("k", frame::fail("Command nope not found")));
    EXPECT_EQ(refused, (json{{"id", "k"}, {"ok", false}, {"error", "Command nope not found"}}));

    // A path with bytes that are not UTF-8 must not stop the answer.
    auto replaced = json::parse(frame::reply_detail(1, json(std::string("/tmp/\xff\xfe"))));
    // Each of the two broken bytes becomes its own replacement character, so the reply still
    // parses as JSON.
    EXPECT_EQ(replaced["value"], "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD");

    auto event = json::parse(frame::event_detail("frame://blur", nullptr, "mainWin", 3));
    EXPECT_EQ(
        event,
        (json{
            {"event", "frame://blur"}, {"payload", nullptr}, {"handlerId", 3}, {"windowLabel", "mainWin"}}));
    // With no window label, the key is left out rather than set to null.
    EXPECT_FALSE(json::parse(frame::event_detail("x", 1, std::nullopt, 1)).contains("windowLabel"));
}

TEST(BridgeMessages, DeliveryScriptQuotesTheDetail) {
    auto script = frame::delivery_script("frame:reply", R"({"a":"</script>\"'\n"})");
    // The detail is passed as one JavaScript string literal: its quotes and backslashes are
    // escaped and its newline becomes "\n".
    EXPECT_EQ(script, R"(window.__frameDeliver("frame:reply","{\"a\":\"</script>\\\"'\\n\"}");)");
}
