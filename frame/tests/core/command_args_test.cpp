/*
 * Checks the argument readers for command calls: read_string_arg for a required text key, and
 * unknown_command_text. It also checks read_arg with descriptors such as path_arg, text_arg,
 * unsigned_arg, integer_arg and optional. Each error begins "invalid argument KEY for command
 * NAME:" and then gives either the missing key or the kind of value found. A parameterised suite
 * runs one table of string cases, and read_shortcut_args shows a command chaining two reads.
 */
#include <frame/command_args.hpp>
#include <frame/json.hpp>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// One row of the parameterised suite. expected holds the value read when accepted, and the whole
// error text when not.
struct ArgumentCase {
    const char* name;
    json args;
    const char* expected; // the value read, or the rejection text
    bool accepted;
};

// Lets gtest print a row by its name instead of dumping its bytes, keeping failure messages short.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadStringArgTest : public testing::TestWithParam<ArgumentCase> {};

// Every row reads key toolId for command launch_tool, so every expected error has the same prefix.
TEST_P(ReadStringArgTest, AnswersTheValueOrATextNamingKeyAndCommand) {
    const ArgumentCase& c = GetParam();
    const frame::Result<std::string> value = frame::read_string_arg(c.args, "toolId", "launch_tool");
    if (c.accepted) {
        ASSERT_TRUE(value.has_value()) << value.error();
        EXPECT_EQ(*value, c.expected);
    } else {
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), c.expected);
    }
}

// The last argument makes each row's name the test's suffix, so names must be unique identifiers.
// The rows show that lookup is case sensitive and that a non-object counts as missing the key. An
// empty text is accepted, and integers and floats are both reported as "a number".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringArgTest,
    testing::Values(
        ArgumentCase{"text", json{{"toolId", "editor"}}, "editor", true},
        ArgumentCase{"empty_text", json{{"toolId", ""}}, "", true},
        ArgumentCase{"extra_keys_ignored", json{{"toolId", "apitest"}, {"other", 5}, {"more", nullptr}},
                     "apitest", true},
        ArgumentCase{"missing", json::object(),
                     "invalid argument toolId for command launch_tool: command launch_tool is missing the "
                     "required key toolId",
                     false},
        ArgumentCase{"other_case_is_missing", json{{"toolid", "editor"}},
                     "invalid argument toolId for command launch_tool: command launch_tool is missing the "
                     "required key toolId",
                     false},
        ArgumentCase{"not_an_object", json::array({"editor"}),
                     "invalid argument toolId for command launch_tool: command launch_tool is missing the "
                     "required key toolId",
                     false},
        ArgumentCase{"null", json{{"toolId", nullptr}},
                     "invalid argument toolId for command launch_tool: expected a string, found null", false},
        ArgumentCase{"number", json{{"toolId", 42}},
                     "invalid argument toolId for command launch_tool: expected a string, found a number",
                     false},
        ArgumentCase{"float", json{{"toolId", 1.5}},
                     "invalid argument toolId for command launch_tool: expected a string, found a number",
                     false},
        ArgumentCase{"object", json{{"toolId", json{{"id", "editor"}}}},
                     "invalid argument toolId for command launch_tool: expected a string, found an object",
                     false},
        ArgumentCase{"array", json{{"toolId", json::array({"editor"})}},
                     "invalid argument toolId for command launch_tool: expected a string, found an array",
                     false},
        ArgumentCase{"bool", json{{"toolId", true}},
                     "invalid argument toolId for command launch_tool: expected a string, found a boolean",
                     false}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// How a command with two arguments reads them: in order, stopping at the first that fails.
frame::Result<std::string> read_shortcut_args(const json& args) {
    // Returning at the first failure means the error names only the first bad key in reading
    // order, never both.
    auto tool_id = frame::read_string_arg(args, "toolId", "create_tool_shortcut");
    if (!tool_id)
        return tool_id;
    auto shortcut_name = frame::read_string_arg(args, "shortcutName", "create_tool_shortcut");
    if (!shortcut_name)
        return shortcut_name;
    // Joining with "/" lets the test see both values and which key each came from, e.g.
    // "editor/编辑器".
    return *tool_id + "/" + *shortcut_name;
}

TEST(ReadStringArg, NamesTheFirstFailingKeyInReadingOrder) {
    const auto both_missing = read_shortcut_args(json::object());
    ASSERT_FALSE(both_missing);
    EXPECT_NE(both_missing.error().find("toolId"), std::string::npos);
    EXPECT_EQ(both_missing.error().find("shortcutName"), std::string::npos);

    const auto second_missing = read_shortcut_args(json{{"toolId", "editor"}});
    ASSERT_FALSE(second_missing);
    EXPECT_EQ(second_missing.error(),
              "invalid argument shortcutName for command create_tool_shortcut: command "
              "create_tool_shortcut is missing the required key shortcutName");

    const auto second_wrong = read_shortcut_args(json{{"toolId", "editor"}, {"shortcutName", nullptr}});
    ASSERT_FALSE(second_wrong);
    EXPECT_NE(second_wrong.error().find("shortcutName"), std::string::npos);

    // Keys are looked up by name, so their order in the object does not matter.
    EXPECT_EQ(read_shortcut_args(json{{"shortcutName", "编辑器"}, {"toolId", "editor"}}), "editor/编辑器");
}

TEST(ReadArg, APathHoldingANulIsRefusedWhereATextIsNot) {
    using namespace std::string_literals;
    const std::string refused =
        "invalid argument path for command write_text_file_absolute: the path holds a NUL character, which no file "
        "name can";
    // The NUL sits inside, at the end, or alone; the s suffix keeps it, where a plain C string
    // would end there.
    for (const std::string& path : {"docs/keep.md\0.new.md"s, "/etc/passwd\0x"s, "/home/u/Downloads/..\0"s,
                                    "\0"s, "a\0"s}) {
        const json args{{"path", path}};
        auto read = frame::read_arg(args, frame::path_arg("path"), "write_text_file_absolute");
        ASSERT_FALSE(read) << path.size();
        EXPECT_EQ(read.error(), refused);
        // The same values pass through text_arg, so only path_arg applies the NUL rule.
        EXPECT_TRUE(frame::read_arg(args, frame::text_arg("path"), "write_text_file_absolute"))
            << "a text may hold any character";
    }
    // "a\\0" is a backslash and a digit, not a NUL, so it passes; an empty path is accepted too.
    for (const char* path : {"docs/keep.md", "", "/tmp/名字 with spaces.md", "a\\0"}) {
        auto read = frame::read_arg(json{{"path", path}}, frame::path_arg("path"), "write_text_file_absolute");
        ASSERT_TRUE(read) << path << ": " << read.error();
        EXPECT_EQ(*read, path);
    }
    EXPECT_EQ(frame::read_arg(json{{"path", 5}}, frame::path_arg("path"), "c").error(),
              "invalid argument path for command c: expected a path as a string, found a number");
}

TEST(ReadArg, AnOptionalKeyMayBeMissingOrNullButNotOfAnotherKind) {
    // A missing key and a null both read as a null json, but a present value must still be a whole
    // number from 0.
    const auto len = frame::optional(frame::unsigned_arg("len"));
    EXPECT_EQ(frame::read_arg(json::object(), len, "fs|truncate"), json());
    EXPECT_EQ(frame::read_arg(json{{"len", nullptr}}, len, "fs|truncate"), json());
    EXPECT_EQ(frame::read_arg(json{{"len", 7}}, len, "fs|truncate"), json(7));
    for (const json& wrong : {json(-1), json(1.5), json("7")})
        EXPECT_FALSE(frame::read_arg(json{{"len", wrong}}, len, "fs|truncate")) << wrong;
    EXPECT_EQ(frame::read_arg(json{{"len", -1}}, len, "fs|truncate").error(),
              "invalid argument len for command fs|truncate: expected a whole number from 0, found a number");
    // integer_arg accepts negatives, unlike unsigned_arg, but still refuses fractions.
    EXPECT_TRUE(frame::read_arg(json{{"offset", -1}}, frame::integer_arg("offset"), "fs|seek"));
    EXPECT_FALSE(frame::read_arg(json{{"offset", 0.5}}, frame::integer_arg("offset"), "fs|seek"));
}

TEST(UnknownCommandText, NamesTheCommandExactly) {
    // The name is inserted exactly as given, keeping its case, trailing blanks, or emptiness.
    EXPECT_EQ(frame::unknown_command_text("Show_Main_Window"), "Command Show_Main_Window not found");
    EXPECT_EQ(frame::unknown_command_text("exit_app "), "Command exit_app  not found");
    EXPECT_EQ(frame::unknown_command_text(""), "Command  not found");
}

} // namespace
