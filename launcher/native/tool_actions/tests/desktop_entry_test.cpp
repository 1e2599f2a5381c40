/*
 * Tests the shortcut name sanitiser against typed names, and checks that desktop entry values
 * survive a round trip. read_exec undoes the escaping and quoting a desktop applies to an Exec
 * value, and each program path must come back as the one and only argument. The parameter lists
 * pair each input with the exact output expected.
 */
#include "desktop_entry.hpp"
#include "shortcut_name.hpp"

#include <gtest/gtest.h>

namespace larkspur::tools {
namespace {

// typed is what the user enters; file_name is the exact name expected back, which also becomes the
// entry's file name before .desktop.
struct NameCase {
    const char* typed;
    const char* file_name;
};

class ShortcutNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShortcutNames, AreSanitised) {
    EXPECT_EQ(sanitise_shortcut_name(GetParam().typed), GetParam().file_name);
}

// Each forbidden character becomes one underscore, so the nine-character case gives nine
// underscores. Outer spaces are trimmed and trailing dots dropped, so "name. ." keeps the space
// left before its last dot. A name left empty becomes LarkspurTool, while shell characters and
// tabs pass unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutNames,
                         ::testing::Values(NameCase{"JSON格式化工具2", "JSON格式化工具2"},
                                           NameCase{"Markdown编辑器", "Markdown编辑器"},
                                           NameCase{"a/b:c", "a_b_c"}, NameCase{"\"*/:<>?\\|", "_________"},
                                           NameCase{"  工具 名称...  ", "工具 名称"},
                                           NameCase{"name. .", "name. "}, NameCase{"...", "LarkspurTool"},
                                           NameCase{"   ", "LarkspurTool"}, NameCase{"", "LarkspurTool"},
                                           NameCase{" . ", "LarkspurTool"},
                                           NameCase{"\xE3\x80\x80全角空格\xE3\x80\x80", "全角空格"},
                                           NameCase{"$HOME `x` 'y'", "$HOME `x` 'y'"},
                                           NameCase{"a\tb", "a\tb"}));

// The explicit length of 3 keeps the NUL inside the view; built from a C string, the text would
// end at it.
TEST(ShortcutName, NulBecomesAnUnderscoreLikeTheOtherForbiddenCharacters) {
    EXPECT_EQ(sanitise_shortcut_name(std::string_view("a\0b", 3)), "a_b");
}

// What a desktop reads back from an Exec value: string escapes first, then field codes ("%%" is a "%"), then
// the quoting of arguments.
std::vector<std::string> read_exec(std::string_view value) {
    std::string unescaped;
    // First pass: a backslash takes the next character, mapping s, n, t and r to space, newline,
    // tab and return and keeping any other character as it is; a lone trailing backslash is copied
    // as it stands.
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] == '\\' && index + 1 < value.size()) {
            const char next = value[++index];
            unescaped += next == 's'   ? ' '
                         : next == 'n' ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                                       : next;
        } else if (value[index] == '%' && index + 1 < value.size() && value[index + 1] == '%') {
            // A doubled percent becomes one percent, and a single percent is kept.
            unescaped += '%';
            ++index;
        } else {
            unescaped += value[index];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool in_argument = false;
    // Second pass splits on plain spaces. Inside double quotes, spaces stay in the argument and a
    // backslash keeps the next character, so "\"a b\" c" reads back as the two arguments a b and
    // c.
    for (std::size_t index = 0; index < unescaped.size(); ++index) {
        const char character = unescaped[index];
        if (quoted) {
            if (character == '"') {
                quoted = false;
            } else if (character == '\\' && index + 1 < unescaped.size()) {
                current += unescaped[++index];
            } else {
                current += character;
            }
        } else if (character == '"') {
            // A quote starts an argument even if nothing follows, so a pair of quotes reads back
            // as one empty argument.
            quoted = in_argument = true;
        } else if (character == ' ') {
            if (in_argument) {
                arguments.push_back(current);
            }
            // Runs of spaces add no empty arguments, because only an argument already begun is
            // pushed.
            current.clear();
            in_argument = false;
        } else {
            current += character;
            in_argument = true;
        }
    }
    if (in_argument) {
        arguments.push_back(current);
    }
    return arguments;
}

class ExecPaths : public ::testing::TestWithParam<const char*> {};

TEST_P(ExecPaths, ReadBackAsTheOneProgramPath) {
    // A raw newline would end the entry's line, so none may appear even for the path that holds
    // one.
    const std::string exec = desktop_entry_exec(GetParam());
    EXPECT_EQ(exec.find('\n'), std::string::npos);
    EXPECT_EQ(read_exec(exec), std::vector<std::string>{GetParam()});
}

// Between them, the paths hold spaces, quotes, dollar signs, backquotes, a backslash, a percent, a
// newline, a tab and non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecPaths,
    ::testing::Values("/opt/larkspur/tools/timecalc/larkspur_timecalc",
                      "/home/user/my tools/larkspur_timecalc",
                      "/home/user/\"quoted\"/$HOME/`id`/back\\slash/100%/larkspur_timecalc",
                      "/home/user/new\nline/tab\there/larkspur_timecalc",
                      "/home/user/工具/larkspur_timecalc"));

// Leading spaces become \s, and backslash, newline, tab and return become two-character escapes.
// The expected entry keeps quotes in Name as they are and wraps the Exec path in double quotes.
TEST(DesktopEntryText, EscapesNameAndWorkingFolder) {
    EXPECT_EQ(escape_desktop_entry_value("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re");
    EXPECT_EQ(escape_desktop_entry_value("  a b"), "\\s\\sa b");
    EXPECT_EQ(desktop_entry_text("My \"Tool\"", "/t/larkspur_x", "/t"),
              "[Desktop Entry]\nType=Application\nName=My "
              "\"Tool\"\nExec=\"/t/larkspur_x\"\nPath=/t\nTerminal=false\n");
}

} // namespace
} // namespace larkspur::tools
