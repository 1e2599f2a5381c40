/*
 * Checks window_options_from_json, which reads a JSON object with camelCase keys into a struct
 * with snake_case fields, and is_valid_window_label. One test sets all fifteen keys and reads each
 * back. The other feeds malformed or mistyped objects and compares the exact error text, which
 * names the key at fault.
 */
#include <frame/json.hpp>
#include <frame/window_options.hpp>
#include <gtest/gtest.h>

using json = nlohmann::json;

TEST(WindowOptions, ReadsAllFifteenFields) {
    // The fractional height 700.5 checks that sizes keep fractions, and the non-ASCII title checks
    // that text passes through unchanged.
    auto options = frame::window_options_from_json(json{{"label", "larkspurToolUpdate"},
                                                        {"title", "更新"},
                                                        {"url", "#/update"},
                                                        {"width", 1000},
                                                        {"height", 700.5},
                                                        {"minWidth", 800},
                                                        {"minHeight", 600},
                                                        {"center", true},
                                                        {"decorations", false},
                                                        {"shadow", false},
                                                        {"transparent", true},
                                                        {"dragDropEnabled", false},
                                                        {"visible", false},
                                                        {"maximizable", false},
                                                        {"resizable", false}});
    ASSERT_TRUE(options) << options.error();
    EXPECT_EQ(options->label, "larkspurToolUpdate");
    EXPECT_EQ(options->title, "更新");
    EXPECT_EQ(options->url, "#/update");
    EXPECT_EQ(options->width, 1000);
    EXPECT_EQ(options->height, 700.5);
    EXPECT_EQ(options->min_width, 800);
    EXPECT_EQ(options->min_height, 600);
    EXPECT_TRUE(options->center);
    // The six flags given false are checked together; any one read as true fails this expectation.
    EXPECT_FALSE(options->decorations || options->shadow || options->drag_drop_enabled || options->visible ||
                 options->maximizable || options->resizable);
    EXPECT_TRUE(options->transparent);
}

TEST(WindowOptions, RefusesBadLabelsAndMistypedFields) {
    struct Case {
        json options;
        const char* error;
    };
    // The expected errors show the label is checked before anything else, first for presence and
    // type, then for its characters. Other fields are checked by type: "950" as text, visible as 1
    // and a null url are refused rather than converted. An array is refused as a whole.
    const Case cases[] = {
        {json{{"title", "x"}}, "window option label is missing or not a text"},
        {json{{"label", 5}}, "window option label is missing or not a text"},
        {json{{"label", "a b"}},
         "window label \"a b\" is not valid: use 1 to 128 characters of a-z, A-Z, 0-9, -, /, : and _"},
        {json{{"label", "w"}, {"width", "950"}}, "window option width must be a number not below 0"},
        {json{{"label", "w"}, {"visible", 1}}, "window option visible must be true or false"},
        {json{{"label", "w"}, {"url", nullptr}}, "window option url must be a text"},
        {json::array(), "window options must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(frame::json_text(c.options));
        auto options = frame::window_options_from_json(c.options);
        ASSERT_FALSE(options);
        EXPECT_EQ(options.error(), c.error);
    }
    // A label may mix -, :, / and _ with letters and digits. The empty label and one of 129
    // characters fall outside the 1 to 128 range.
    EXPECT_TRUE(frame::is_valid_window_label("editor-preview-3fa:x/y_Z"));
    EXPECT_FALSE(frame::is_valid_window_label(""));
    EXPECT_FALSE(frame::is_valid_window_label(std::string(129, 'a')));
}
