// The command table's matching and argument reading, without a display: the bodies here never touch the
// application, which this test program has no backend for.
#include <condition_variable>
#include <frame/command_table.hpp>
#include <frame/json.hpp>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

// An empty Impl lets an App be built with no display backend; every dispatch below shares
// no_backend.
struct frame::App::Impl {};

using json = nlohmann::json;

namespace {

frame::App::Impl no_backend;

struct Outcome {
    bool handled = false;
    std::optional<frame::Result<json>> answer;
};

// Every body answers its name and the arguments it read, in the order the row reads them.
frame::CommandTable recording_table() {
    // Each body answers a two-element array of its name and the call's window label.
    auto answer_args = [](std::string name) {
        return [name](frame::Invocation& call) -> frame::Result<json> {
            return json{name, call.window_label};
        };
    };
    return {
        {.name = "exit_app", .args = {}, .body = answer_args("exit_app")},
        {.name = "save",
         .args = {frame::text_arg("path"), frame::boolean_arg("force"), frame::object_arg("meta"),
                  frame::array_arg("rows")},
         .body =
             [](frame::Invocation& call) -> frame::Result<json> {
                 // The body reads the arguments already checked against the row's list.
                 return json{call.args.text("path"), call.args.boolean("force"), call.args.object("meta"),
                             call.args.array("rows")};
             }},
        {.name = "refuse",
         .args = {frame::text_arg("why")},
         .body = [](frame::Invocation& call) -> frame::Result<json> { return frame::fail(call.args.text("why")); }},
    };
}

// Runs one call through the table and records the answer. An unmatched name is resolved here, so
// the call does not end unanswered and send a rejection into outcome.
Outcome dispatch(const frame::CommandTable& table, const std::string& name, json args) {
    Outcome outcome;
    frame::App app(no_backend);
    frame::CommandCall call(name, std::move(args), "mainWin",
                            [&](frame::Result<json> answer) { outcome.answer = std::move(answer); });
    outcome.handled = frame::dispatch_command(table, app, call);
    if (!outcome.handled) {
        EXPECT_FALSE(call.answered()) << "an unknown name must leave the call untouched";
        call.resolve("left for the frame");
    }
    return outcome;
}

} // namespace

TEST(CommandTable, MatchesOnlyExactNames) {
    const auto table = recording_table();
    EXPECT_EQ(dispatch(table, "exit_app", json::object()).answer->value(), (json{"exit_app", "mainWin"}));
    // Matching is byte for byte: a different case, extra spaces, a prefix, an empty name or a
    // trailing newline are all unmatched.
    for (const char* name : {"EXIT_APP", "exit_app ", " exit_app", "exit", "", "exit_app\n"})
        EXPECT_FALSE(dispatch(table, name, json::object()).handled) << '"' << name << '"';
}

TEST(CommandTable, ReadsEveryKindOfArgumentBeforeTheBody) {
    const auto table = recording_table();
    // The unlisted key extra is ignored rather than refused.
    json args{{"path", "/tmp/a.md"}, {"force", true}, {"meta", {{"a", 1}}}, {"rows", {1, 2}}, {"extra", 0}};
    auto outcome = dispatch(table, "save", args);
    ASSERT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.answer->value(), (json{"/tmp/a.md", true, {{"a", 1}}, {1, 2}}));
}

TEST(CommandTable, TheFirstFailingKeyInTableOrderRejectsTheCall) {
    const auto table = recording_table();
    // Each case makes one more key valid, moving the failure one step along the row's list. The
    // last case shows that only the first failing key in list order is reported.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {json::object(), "invalid argument path for command save: command save is missing the required key path"},
        {{{"path", 1}}, "invalid argument path for command save: expected a string, found a number"},
        {{{"path", "p"}, {"force", "yes"}},
         "invalid argument force for command save: expected a boolean, found a string"},
        {{{"path", "p"}, {"force", false}, {"meta", json::array()}},
         "invalid argument meta for command save: expected an object, found an array"},
        {{{"path", "p"}, {"force", false}, {"meta", json::object()}, {"rows", nullptr}},
         "invalid argument rows for command save: expected an array, found null"},
        {{{"rows", "x"}, {"force", 1}}, // path is read first
         "invalid argument path for command save: command save is missing the required key path"},
    };
    for (const auto& test : cases) {
        auto outcome = dispatch(table, "save", test.args);
        ASSERT_TRUE(outcome.handled);
        ASSERT_FALSE(outcome.answer->has_value()) << test.args;
        EXPECT_EQ(outcome.answer->error(), test.error);
    }
}

TEST(CommandTable, ABodysTextBecomesTheRejection) {
    // The body's failure text is passed on unchanged as the rejection.
    auto outcome = dispatch(recording_table(), "refuse", {{"why", "工具未安装"}});
    ASSERT_FALSE(outcome.answer->has_value());
    EXPECT_EQ(outcome.answer->error(), "工具未安装");
}

TEST(CommandTable, ABodyThatThrowsRejectsItsCall) {
    frame::CommandTable table{
        {.name = "read_huge",
         .args = {},
         .body = [](frame::Invocation&) -> frame::Result<json> { throw std::bad_alloc(); }},
        {.name = "broken",
         .args = {},
         .body = [](frame::Invocation&) -> frame::Result<json> { throw std::runtime_error("the body broke"); }},
    };
    // A std::bad_alloc becomes the system's out-of-memory text; another exception's message
    // becomes the rejection.
    const std::pair<const char*, const char*> cases[] = {
        {"read_huge", "Cannot allocate memory (os error 12)"},
        {"broken", "the body broke"},
    };
    for (const auto& [name, error] : cases) {
        auto outcome = dispatch(table, name, json::object());
        ASSERT_TRUE(outcome.answer.has_value()) << name;
        ASSERT_FALSE(outcome.answer->has_value()) << name;
        EXPECT_EQ(outcome.answer->error(), error);
    }
}

TEST(CommandTable, APoolCommandAnswersLaterFromAnotherThread) {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<frame::Result<json>> answer;
    std::thread::id body_thread;
    // A BlockingPool row has dispatch move the call into a task, so the caller's copy reads as
    // answered at once.
    frame::CommandTable table{{
        .name = "download",
        .args = {frame::text_arg("url")},
        .body =
            [&](frame::Invocation& call) -> frame::Result<json> {
                std::lock_guard lock(mutex);
                body_thread = std::this_thread::get_id();
                return call.args.text("url");
            },
        .runs_on = frame::RunsOn::BlockingPool,
    }};
    // The second run lacks url, so its argument check, and the rejection, happen on the pool
    // thread.
    for (json args : {json{{"url", "https://example.org/a"}}, json::object()}) {
        answer.reset();
        frame::App app(no_backend);
        frame::CommandCall call("download", args, "mainWin", [&](frame::Result<json> given) {
            std::lock_guard lock(mutex);
            answer = std::move(given);
            answered.notify_all();
        });
        ASSERT_TRUE(frame::dispatch_command(table, app, call));
        EXPECT_TRUE(call.answered()) << "the call moved into the task";
        std::unique_lock lock(mutex);
        // Waits at most 30 seconds for the answer, which is set under the same mutex the callback
        // takes.
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] { return answer.has_value(); }));
    }
    // The last call misses its key: it is read, and rejected, on the pool thread.
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(body_thread != std::this_thread::get_id()) << "the body ran on the pool";
}

TEST(CommandTable, OptionalKeysAreAbsentToTheBodyWhenMissingOrNull) {
    frame::CommandTable table{{
        .name = "mkdir",
        .args = {frame::path_arg("path"), frame::optional(frame::boolean_arg("recursive"))},
        .body =
            [](frame::Invocation& call) -> frame::Result<json> {
                // has is false both for a missing key and for null; boolean_or then yields the
                // default.
                return json{call.args.has("recursive"), call.args.boolean_or("recursive", false)};
            },
    }};
    EXPECT_EQ(dispatch(table, "mkdir", {{"path", "p"}}).answer->value(), (json{false, false}));
    EXPECT_EQ(dispatch(table, "mkdir", {{"path", "p"}, {"recursive", nullptr}}).answer->value(), (json{false, false}));
    EXPECT_EQ(dispatch(table, "mkdir", {{"path", "p"}, {"recursive", true}}).answer->value(), (json{true, true}));
    EXPECT_EQ(dispatch(table, "mkdir", {{"path", "p"}, {"recursive", "yes"}}).answer->error(),
              "invalid argument recursive for command mkdir: expected a boolean, found a string");
    // The three-byte string keeps its NUL, which path_arg refuses.
    EXPECT_EQ(dispatch(table, "mkdir", {{"path", std::string("p\0q", 3)}}).answer->error(),
              "invalid argument path for command mkdir: the path holds a NUL character, which no file name can");
}

TEST(CommandTable, ALaterBodyAnswersThroughItsReplyAndAReplyDroppedUnansweredRejects) {
    // An answers_later body gets a Reply in place of returning a result; storing it postpones the
    // answer.
    std::optional<frame::Reply> kept;
    frame::CommandTable table{
        {.name = "ask",
         .args = {frame::text_arg("question")},
         .answers_later = [&](frame::Invocation&, frame::Reply reply) { kept = std::move(reply); }},
        {.name = "forget", .args = {}, .answers_later = [](frame::Invocation&, frame::Reply) {}},
    };
    std::optional<frame::Result<json>> answer;
    frame::App app(no_backend);
    frame::CommandCall call("ask", {{"question", "保存?"}}, "mainWin",
                            [&](frame::Result<json> given) { answer = std::move(given); });
    ASSERT_TRUE(frame::dispatch_command(table, app, call));
    // Dispatch returns with the call still unanswered until the stored reply is invoked.
    ASSERT_FALSE(answer.has_value()) << "not answered before the reply";
    (*kept)(json("是"));
    EXPECT_EQ(answer->value(), "是");

    EXPECT_EQ(dispatch(table, "ask", json::object()).answer->error(),
              "invalid argument question for command ask: command ask is missing the required key question");
    // The reply is dropped unanswered, which rejects the call with the "ended without an answer"
    // text.
    auto forgotten = dispatch(table, "forget", json::object());
    ASSERT_TRUE(forgotten.answer.has_value());
    EXPECT_EQ(forgotten.answer->error(), "command forget ended without an answer");
}
