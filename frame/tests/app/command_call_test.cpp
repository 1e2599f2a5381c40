/*
 * Checks that a CommandCall is answered at most once. Answers builds calls whose outcomes land in
 * received. The first resolve or reject counts and later ones are dropped, a moved-from call
 * answers nothing, and a call destroyed without an answer rejects itself.
 */
#include <frame/app.hpp>
#include <frame/json.hpp>
#include <gtest/gtest.h>

namespace {

struct Answers {
    std::vector<frame::Result<nlohmann::json>> received;
    frame::CommandCall make(std::string name) {
        return {std::move(name), nlohmann::json::object(), "mainWin",
                [this](frame::Result<nlohmann::json> outcome) { received.push_back(std::move(outcome)); }};
    }
};

} // namespace

TEST(CommandCall, IsAnsweredExactlyOnce) {
    Answers answers;
    {
        auto call = answers.make("show_main_window");
        call.resolve(nullptr);
        // Ignored, like the resolve after it, because the call already has its answer.
        call.reject("late");
        call.resolve(1);
        EXPECT_TRUE(call.answered());
    }
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(answers.received[0]);
}

TEST(CommandCall, MovedCallIsAnsweredByItsNewOwnerAndADroppedOneIsRejected) {
    Answers answers;
    {
        auto call = answers.make("download_tool");
        frame::CommandCall moved = std::move(call);
        EXPECT_TRUE(call.answered()); // the moved-from call answers nothing
        moved.reject("网络错误");
    }
    { auto dropped = answers.make("launch_tool"); }
    ASSERT_EQ(answers.received.size(), 2u);
    EXPECT_EQ(answers.received[0].error(), "网络错误");
    EXPECT_EQ(answers.received[1].error(), "command launch_tool ended without an answer");
}
