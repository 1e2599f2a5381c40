/*
 * Exercises frame::ListenerRegistry: adding listeners, finding those for an event and target, and
 * removing one, a window's older documents or a whole window. Each listener has a window label, a
 * document number, an event name, a handler id and an optional target window. It also tests the
 * store of payloads kept per event name until taken. The helper reduces matching results to
 * handler ids so whole lists can be compared.
 */
#include "app/listener_registry.hpp"
#include <gtest/gtest.h>

using frame::Listener;

namespace {

// Keeps the order matching returns, so the expectations also check that listeners come back in the
// order they were added.
std::vector<std::int64_t> handlers(const std::vector<Listener>& listeners) {
    std::vector<std::int64_t> ids;
    for (const auto& listener : listeners)
        ids.push_back(listener.handler_id);
    return ids;
}

} // namespace

TEST(ListenerRegistry, EventsReachTheListenersOfTheMomentAndWindowScopesHold) {
    frame::ListenerRegistry registry;
    // Fields read, in order, as window label, document number, event name, handler id and the
    // window the listener is limited to; nullopt means any.
    registry.add({"mainWin", 1, "tool-download-progress", 1, std::nullopt});
    registry.add({"mainWin", 1, "frame://blur", 2, "mainWin"});
    registry.add({"update", 2, "frame://blur", 3, "update"});
    registry.add({"update", 2, "frame://blur", 4, std::nullopt});

    EXPECT_EQ(handlers(registry.matching("tool-download-progress", std::nullopt)),
              (std::vector<std::int64_t>{1}));
    // With target "mainWin", handler 3 (limited to "update") is left out, while 2 (limited to
    // mainWin) and 4 (unlimited) match. With no target, all three blur listeners match.
    EXPECT_EQ(handlers(registry.matching("frame://blur", "mainWin")), (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(handlers(registry.matching("frame://blur", std::nullopt)),
              (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_TRUE(registry.matching("main-window-shown", std::nullopt).empty());

    registry.remove("mainWin", "tool-download-progress", 1);
    EXPECT_TRUE(registry.matching("tool-download-progress", std::nullopt).empty());
}

TEST(ListenerRegistry, ANewDocumentOrAClosedWindowDropsItsListeners) {
    frame::ListenerRegistry registry;
    registry.add({"mainWin", 1, "a", 1, std::nullopt});
    registry.add({"mainWin", 2, "a", 2, std::nullopt});
    registry.add({"update", 3, "a", 3, std::nullopt});
    // Only mainWin's document-1 listener goes, since 2 is the current document; update's listener
    // belongs to another window and stays.
    registry.forget_older_documents("mainWin", 2);
    EXPECT_EQ(handlers(registry.matching("a", std::nullopt)), (std::vector<std::int64_t>{2, 3}));
    registry.forget_window("update");
    EXPECT_EQ(handlers(registry.matching("a", std::nullopt)), (std::vector<std::int64_t>{2}));
}

TEST(ListenerRegistry, KeptPayloadsGoInOrderToTheFirstListenerOfTheirNameOnly) {
    frame::ListenerRegistry registry;
    registry.keep("open-markdown-file", "/a.md");
    registry.keep("other", 1);
    registry.keep("open-markdown-file", "/b.md");
    EXPECT_EQ(registry.take_kept("open-markdown-file"), (std::vector<nlohmann::json>{"/a.md", "/b.md"}));
    EXPECT_TRUE(registry.take_kept("open-markdown-file").empty()) << "handed over once";
    EXPECT_EQ(registry.take_kept("other"), (std::vector<nlohmann::json>{1}));

    // Pushes three more payloads than kept_limit, so 0, 1 and 2 are dropped, the count stays at
    // the limit and the oldest left is 3.
    for (int index = 0; index < static_cast<int>(frame::ListenerRegistry::kept_limit) + 3; ++index)
        registry.keep("flood", index);
    auto kept = registry.take_kept("flood");
    ASSERT_EQ(kept.size(), frame::ListenerRegistry::kept_limit);
    EXPECT_EQ(kept.front(), 3) << "the oldest go first";
}
