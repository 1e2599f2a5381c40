/*
 * Tests route_command, which matches a command name to one of the CommandBodies and answers the
 * CommandCall. A Recorder supplies bodies that log what ran, and route builds a call, routes it,
 * and gathers whether it was handled, the answer and the log. The cases fix three rules: names
 * match exactly; arguments are read and type-checked before any body runs, with the first failing
 * key named; and a body's failure text reaches the caller unchanged.
 */
#include "command_routing.hpp"
#include <gtest/gtest.h>

using json = nlohmann::json;

namespace {

// Records which body ran with which arguments; every body answers "ran <name>".
struct Recorder {
    std::vector<std::string> ran;
    // The bodies capture this, so the Recorder must outlive them; each body logs its name and
    // arguments and answers with that same text.
    larkspur::CommandBodies bodies() {
        auto answer = [this](std::string what) -> frame::Result<json> {
            ran.push_back(what);
            return json(what);
        };
        return {
            .show_main_window =
                [=](const std::string& window) { return answer("show_main_window " + window); },
            .exit_app = [=] { return answer("exit_app"); },
            .is_tool_installed = [=](const std::string& id) { return answer("is_tool_installed " + id); },
            .launch_tool = [=](const std::string& id) { return answer("launch_tool " + id); },
            .download_tool =
                [this](frame::CommandCall call) {
                    ran.push_back("download_tool (unread)");
                    call.resolve("moved");
                },
            .delete_tool = [=](const std::string& id) { return answer("delete_tool " + id); },
            .create_tool_shortcut =
                [=](const std::string& id, const std::string& name) {
                    return answer("create_tool_shortcut " + id + " " + name);
                },
        };
    }
};

struct Outcome {
    bool handled = false;
    // Empty when the call was never answered.
    std::optional<frame::Result<json>> answer;
    std::vector<std::string> ran;
};

Outcome route(const std::string& name, json args) {
    Outcome outcome;
    Recorder recorder;
    {
        // The callback stores the answer in outcome; the call lives only in this block.
        frame::CommandCall call(name, std::move(args), "mainWin",
                                [&](frame::Result<json> answer) { outcome.answer = std::move(answer); });
        outcome.handled = larkspur::route_command(call, recorder.bodies());
        // An unhandled call is answered here, after checking that route_command left it
        // unanswered, so every call the test builds ends answered.
        if (!outcome.handled) {
            EXPECT_FALSE(call.answered()) << "an unknown name must leave the call untouched";
            call.resolve("left for the frame");
        }
    }
    outcome.ran = recorder.ran;
    return outcome;
}

} // namespace

TEST(CommandRouting, MatchesOnlyTheExactNames) {
    struct Case {
        std::string name;
        json args;
        std::vector<std::string> ran; // empty: not handled
    };
    // Matching is case-sensitive and untrimmed, so neither prefixes nor extensions of a name
    // match, and the empty name is not a command.
    const Case cases[] = {
        {"show_main_window", json::object(), {"show_main_window mainWin"}},
        {"exit_app", json::object(), {"exit_app"}},
        {"is_tool_installed", {{"toolId", "editor"}}, {"is_tool_installed editor"}},
        {"launch_tool", {{"toolId", "timecalc"}}, {"launch_tool timecalc"}},
        {"download_tool", json::object(), {"download_tool (unread)"}},
        {"delete_tool", {{"toolId", "jsonview"}}, {"delete_tool jsonview"}},
        {"create_tool_shortcut",
         {{"toolId", "editor"}, {"shortcutName", "Editor"}},
         {"create_tool_shortcut editor Editor"}},
        {"Show_main_window", json::object(), {}},
        {"EXIT_APP", json::object(), {}},
        {"exit_app ", json::object(), {}},
        {" exit_app", json::object(), {}},
        {"exit", json::object(), {}},
        {"launch_tool_now", {{"toolId", "editor"}}, {}},
        {"show_main_windo", json::object(), {}},
        {"", json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.name + "]");
        auto outcome = route(c.name, c.args);
        // A case counts as handled exactly when it expects a logged body.
        EXPECT_EQ(outcome.handled, !c.ran.empty());
        EXPECT_EQ(outcome.ran, c.ran);
    }
}

TEST(CommandRouting, ReadsArgumentsBeforeTheBodyAndNamesTheFirstFailingKey) {
    struct Case {
        std::string name;
        json args;
        std::string rejection; // empty: the body ran
    };
    // For create_tool_shortcut with no keys, only toolId is named, so keys are read in order and
    // reading stops at the first failure; the last case shows that unknown keys, including a
    // differently cased toolid, are ignored.
    const Case cases[] = {
        {"launch_tool", json::object(),
         "invalid argument toolId for command launch_tool: command launch_tool is missing the required key "
         "toolId"},
        {"launch_tool",
         {{"toolId", nullptr}},
         "invalid argument toolId for command launch_tool: expected a string, found null"},
        {"launch_tool",
         {{"toolId", 3}},
         "invalid argument toolId for command launch_tool: expected a string, found a number"},
        {"is_tool_installed",
         {{"toolId", {{"id", "editor"}}}},
         "invalid argument toolId for command is_tool_installed: expected a string, found an object"},
        {"delete_tool",
         {{"toolId", json::array()}},
         "invalid argument toolId for command delete_tool: expected a string, found an array"},
        {"create_tool_shortcut",
         {{"toolId", "editor"}},
         "invalid argument shortcutName for command create_tool_shortcut: command create_tool_shortcut is "
         "missing the "
         "required key shortcutName"},
        {"create_tool_shortcut", json::object(),
         "invalid argument toolId for command create_tool_shortcut: command create_tool_shortcut is missing "
         "the "
         "required key toolId"},
        {"launch_tool", {{"toolId", "editor"}, {"extra", 1}, {"toolid", 2}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.args.dump());
        auto outcome = route(c.name, c.args);
        EXPECT_TRUE(outcome.handled);
        // Every case here is handled, so an answer must exist whether the body ran or the
        // arguments were rejected.
        ASSERT_TRUE(outcome.answer.has_value());
        if (c.rejection.empty()) {
            EXPECT_TRUE(*outcome.answer);
            EXPECT_EQ(outcome.ran.size(), 1u);
        } else {
            ASSERT_FALSE(*outcome.answer);
            EXPECT_EQ(outcome.answer->error(), c.rejection);
            EXPECT_TRUE(outcome.ran.empty()) << "the body must not run";
        }
    }
}

TEST(CommandRouting, BodyFailureTextBecomesTheRejectionUnchanged) {
    Recorder recorder;
    auto bodies = recorder.bodies();
    // Only this body is replaced, so that it fails with a fixed text; the other bodies stay the
    // recorder's.
    bodies.launch_tool = [](const std::string&) -> frame::Result<json> { return frame::fail("工具未安装"); };
    std::optional<frame::Result<json>> answer;
    frame::CommandCall call("launch_tool", {{"toolId", "jsonview"}}, "mainWin",
                            [&](frame::Result<json> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(larkspur::route_command(call, bodies));
    ASSERT_TRUE(answer && !*answer);
    // The rejection is the body's text as is, without the command-and-argument prefix that
    // argument errors carry.
    EXPECT_EQ(answer->error(), "工具未安装");
}
