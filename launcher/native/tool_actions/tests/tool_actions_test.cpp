/*
 * Runs the launch, delete and shortcut actions against a temporary launcher folder, with
 * XDG_DATA_HOME pointed inside it so shortcuts land in the test folder too. The helpers start real
 * programs. run_program runs the desktop entry validator and captures its output in a file, and
 * run_sleeping_tool starts a copy of /bin/sleep at a tool's install path so the tool is busy. The
 * tests check the exact text each refusal answers. They also check that files reached through
 * links, outside the launcher's own folders, are never written or removed.
 */
#include "tool_test_folder.hpp"

#include <larkspur/tool_actions/tool_commands.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed to every spawn so the children inherit this process's environment, including the
// XDG_DATA_HOME the fixture sets.
extern char** environ;

namespace larkspur::tools {
namespace {

using namespace std::chrono_literals;
using testing::ToolTestFolder;

// Runs a program with the given arguments (no shell) and answers its exit code and output.
std::pair<int, std::string> run_program(const std::vector<std::string>& arguments,
                                        const std::filesystem::path& output) {
    // argv needs char pointers into writable storage, so the arguments are copied and pointed at,
    // and the array ends with the null pointer spawn requires.
    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened on the output file and standard error duplicated onto it, so both
    // streams end up in one text.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t process = 0;
    // posix_spawnp looks argv[0] up on PATH; when the program cannot be started, -1 and a message
    // are answered instead of an exit code.
    const int error = ::posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return {-1, "cannot start " + arguments[0]};
    }
    int status = 0;
    ::waitpid(process, &status, 0);
    // Only a normal exit has an exit code, so a program ended by a signal answers -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::read_file(output)};
}

// Checks the condition every 10 ms and answers true as soon as it holds, or false once the limit
// has passed with it still false.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ToolActionsTest : public ::testing::Test {
  protected:
    // Each test gets its own data home under its test folder; setenv overwrites any value already
    // set, and TearDown unsets it.
    void SetUp() override {
        m_data_home = m_folder.root() / "data home";
        ::setenv("XDG_DATA_HOME", m_data_home.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Starts a copy of /bin/sleep placed at the tool's install path.
    pid_t run_sleeping_tool(const std::string& id) {
        // The copy overwrites anything at the install path, and the 30-second sleep keeps the tool
        // running while the action under test meets it.
        const std::filesystem::path tool = m_folder.tool_path(id);
        std::filesystem::create_directories(tool.parent_path());
        std::filesystem::copy_file("/bin/sleep", tool, std::filesystem::copy_options::overwrite_existing);
        std::string program = tool.native();
        std::string seconds = "30";
        char* arguments[] = {program.data(), seconds.data(), nullptr};
        pid_t process = 0;
        EXPECT_EQ(::posix_spawn(&process, program.c_str(), nullptr, nullptr, arguments, environ), 0);
        return process;
    }
    // waitpid collects the killed child, so a stopped tool leaves no zombie behind.
    static void stop(pid_t process) {
        if (process <= 0) {
            return; // never signal a process group
        }
        ::kill(process, SIGKILL);
        ::waitpid(process, nullptr, 0);
    }

    // Gives each test its own temporary root, the tool paths and folders under it, and the
    // ToolFolders the actions take.
    ToolTestFolder m_folder;
    std::filesystem::path m_data_home;
};

// ---- launch_tool

TEST_F(ToolActionsTest, LaunchOfAMissingToolStartsNothing) {
    // timecalc is a catalogue id with nothing on disk, so it answers the not-installed text; the
    // capitalised id is no catalogue id, since ids match exactly.
    const auto result = launch_tool(m_folder.folders(), "timecalc");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "工具未安装");
    EXPECT_EQ(launch_tool(m_folder.folders(), "Timecalc").error(), "未知工具");
}

TEST_F(ToolActionsTest, LaunchStartsTheToolDetachedAndReapsItWhenItEnds) {
    const std::filesystem::path marker = m_folder.root() / "started";
    // The script writes its pid, argument count and working folder to a temporary name and then
    // renames it, so the test never reads a half-written marker.
    testing::write_file(m_folder.tool_path("timecalc"),
                        "#!/bin/sh\necho \"$$ $# $(pwd)\" > '" + marker.string() + ".tmp'\nmv '" +
                            marker.string() + ".tmp' '" + marker.string() + "'\n",
                        true);

    const auto result = launch_tool(m_folder.folders(), "timecalc");

    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(marker); })) << "the tool ran";
    std::istringstream line(testing::read_file(marker));
    pid_t process = 0;
    int argument_count = -1;
    std::string folder;
    // Read in the order the script wrote them: pid, $# and pwd.
    line >> process >> argument_count >> folder;
    EXPECT_EQ(argument_count, 0) << "no arguments";
    // The tool is expected to run in the test process's current folder, not in its own tool
    // folder.
    EXPECT_EQ(folder, std::filesystem::current_path().string()) << "the launcher's folder";
    // once ended, the tool is collected: no zombie stays behind
    EXPECT_TRUE(wait_for([&] { return !std::filesystem::exists("/proc/" + std::to_string(process)); }));
}

TEST_F(ToolActionsTest, LaunchOfSomethingThatIsNoProgramAnswersTheSystemText) {
    // A folder at the program's path cannot be run, and the system text for that is answered
    // unchanged.
    std::filesystem::create_directories(m_folder.tool_path("jsonview"));
    EXPECT_EQ(launch_tool(m_folder.folders(), "jsonview").error(), "Permission denied (os error 13)");
}

// ---- delete_tool

TEST_F(ToolActionsTest, BundledToolsAreNeverDeleted) {
    // editor is bundled, so it is refused with nothing on disk; apitest is bundled too, and its
    // file at the install path must survive the refusal.
    EXPECT_EQ(delete_tool(m_folder.folders(), "editor").error(), "内置工具不能删除");
    testing::write_file(m_folder.tool_path("apitest"), "program", true);
    EXPECT_EQ(delete_tool(m_folder.folders(), "apitest").error(), "内置工具不能删除");
    EXPECT_TRUE(std::filesystem::exists(m_folder.tool_path("apitest")));
    EXPECT_EQ(delete_tool(m_folder.folders(), "timecalc").error(), "工具未安装");
}

TEST_F(ToolActionsTest, DeleteRemovesTheToolFolderWithItsDownloadLeftovers) {
    testing::write_file(m_folder.tool_path("timecalc"), "program", true);
    // The partial download files must go with the tool folder, while the tools folder above it
    // stays.
    testing::write_file(m_folder.tool_folder("timecalc") / "larkspur_timecalc.download", "partial");
    testing::write_file(m_folder.tool_folder("timecalc") / "larkspur_timecalc.download.part3", "partial");

    const auto result = delete_tool(m_folder.folders(), "timecalc");

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->path, m_folder.tool_folder("timecalc").string());
    EXPECT_FALSE(std::filesystem::exists(m_folder.tool_folder("timecalc")));
    EXPECT_TRUE(std::filesystem::exists(m_folder.root() / "tools"));
}

TEST_F(ToolActionsTest, DeleteOfARunningToolIsRefusedAndKeepsItsFiles) {
    // The tool is stopped before any assert, so a failing assert never leaves it running.
    const pid_t running = run_sleeping_tool("timecalc");
    const auto result = delete_tool(m_folder.folders(), "timecalc");
    stop(running);
    ASSERT_FALSE(result.has_value());
    // Text file busy is the system's answer to writing a program that is running.
    EXPECT_EQ(result.error(), "无法删除工具，请先关闭后重试: Text file busy (os error 26)");
    EXPECT_TRUE(std::filesystem::exists(m_folder.tool_path("timecalc")));
}

TEST_F(ToolActionsTest, DeleteOfANamedPipeAtTheToolPathAnswersAtOnce) {
    const std::filesystem::path tool = m_folder.tool_path("timecalc");
    std::filesystem::create_directories(tool.parent_path());
    // The named pipe stands where the program would be, and opening a pipe to write it can wait
    // for a reader.
    ASSERT_EQ(::mkfifo(tool.c_str(), 0600), 0);

    // Run on another thread with a five-second limit, so a delete that blocks on the pipe cannot
    // hang the test.
    auto removal = std::async(std::launch::async, [&] { return delete_tool(m_folder.folders(), "timecalc"); });
    if (removal.wait_for(5s) != std::future_status::ready) {
        // free the blocked open so the test can end
        const int reader = ::open(tool.c_str(), O_RDONLY | O_NONBLOCK);
        removal.wait();
        ::close(reader);
        FAIL() << "delete_tool waited for a reader of the pipe";
    }
    const auto result = removal.get();
    ASSERT_FALSE(result.has_value());
    // This is the text POSIX systems give for a non-blocking write open of a pipe with no reader.
    EXPECT_EQ(result.error(), "无法删除工具，请先关闭后重试: No such device or address (os error 6)");
}

// ---- create_tool_shortcut

TEST_F(ToolActionsTest, ShortcutOfAMissingToolIsRefused) {
    EXPECT_EQ(create_tool_shortcut(m_folder.folders(), "timecalc", "时间").error(), "工具未安装");
    // A refused shortcut creates no data folder at all, because the tool check comes before any
    // folder is made.
    EXPECT_FALSE(std::filesystem::exists(m_data_home));
}

class ShortcutEntries : public ToolActionsTest,
                        public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ShortcutEntries, AreValidDesktopEntriesWhateverTheNameHolds) {
    const auto [typed, file_name] = GetParam();
    testing::write_file(m_folder.tool_path("timecalc"), "program", true);

    const auto result = create_tool_shortcut(m_folder.folders(), "timecalc", typed);

    ASSERT_TRUE(result.has_value()) << result.error();
    // The file name is the sanitised name plus .desktop under applications/LarkspurTool in the
    // data home.
    const std::filesystem::path expected =
        m_data_home / "applications" / "LarkspurTool" / (std::string(file_name) + ".desktop");
    EXPECT_EQ(result->path, expected.string());
    ASSERT_TRUE(std::filesystem::is_regular_file(expected));
    // The validator must accept the entry and print nothing, whatever the name held.
    const auto [exit_code, output] =
        run_program({"desktop-file-validate", expected.string()}, m_folder.root() / "validate.txt");
    EXPECT_EQ(exit_code, 0) << output;
    EXPECT_EQ(output, "");
    const std::string entry = testing::read_file(expected);
    // The Exec line must hold the quoted install path on a line of its own, so a name carrying a
    // newline and Exec= has added no line of its own.
    EXPECT_NE(entry.find("\nExec=\"" + m_folder.tool_path("timecalc").string() + "\"\n"), std::string::npos)
        << entry;
    // Exactly one file remains, so no temporary file from replacing the entry is left beside it.
    EXPECT_EQ(testing::folder_entries(expected.parent_path()).size(), 1u) << "no half-written entry left";
}

// Names with quotes or backslashes change, while dollars, backquotes, field codes such as %f and
// embedded entry text stay as typed, because the entry escapes them as data.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortcutEntries,
    ::testing::Values(std::pair{"时间戳工具", "时间戳工具"}, std::pair{"my \"best\" tool", "my _best_ tool"},
                      std::pair{"cost $5 and $HOME", "cost $5 and $HOME"},
                      std::pair{"back\\slash", "back_slash"}, std::pair{"  spaced  name.. ", "spaced  name"},
                      std::pair{"`id`; rm -rf ~ #", "`id`; rm -rf ~ #"},
                      std::pair{"[Desktop Entry]\nExec=evil", "[Desktop Entry]\nExec=evil"},
                      std::pair{"%f %u 100%", "%f %u 100%"}, std::pair{"", "LarkspurTool"}));

TEST_F(ToolActionsTest, ShortcutTargetPathWithQuotesSpacesDollarsAndBackslashesStaysValid) {
    const ToolTestFolder odd_parent;
    // The launcher folder itself holds quotes, spaces, a dollar, a backslash and a percent, all of
    // which the entry must escape.
    const std::filesystem::path launcher = odd_parent.root() / "my \"apps\" $HOME \\ 100%";
    testing::write_file(launcher / "tools" / "timecalc" / "larkspur_timecalc", "program", true);

    // Both the launcher folder and the resource folder are that odd folder.
    const auto result = create_tool_shortcut({launcher, launcher}, "timecalc", "Time");

    ASSERT_TRUE(result.has_value()) << result.error();
    const auto [exit_code, output] =
        run_program({"desktop-file-validate", result->path}, m_folder.root() / "validate.txt");
    EXPECT_EQ(exit_code, 0) << output;
    EXPECT_EQ(output, "");
}

TEST_F(ToolActionsTest, ShortcutOfTheSameNameReplacesTheOlderOne) {
    testing::write_file(m_folder.tool_path("timecalc"), "program", true);
    testing::write_file(m_folder.tool_path("stampconv"), "program", true);
    // Both tools get the same shortcut name, so they share one file, and the second call replaces
    // it to name stampconv's program.
    const auto first = create_tool_shortcut(m_folder.folders(), "timecalc", "Tool");
    const auto second = create_tool_shortcut(m_folder.folders(), "stampconv", "Tool");
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(first->path, second->path);
    EXPECT_NE(testing::read_file(second->path).find("larkspur_stampconv"), std::string::npos);
}

TEST_F(ToolActionsTest, BundledToolIsCopiedToItsInstallPathOnceAndTheShortcutPointsThere) {
    // The bundled program exists only among the resources, not at the install path, so the first
    // call must copy it there.
    const std::filesystem::path bundled = m_folder.root() / "resources/tools/apitest/larkspur_apitest";
    testing::write_file(bundled, "bundled program", true);

    const auto first = create_tool_shortcut(m_folder.folders(), "apitest", "API 测试");

    ASSERT_TRUE(first.has_value()) << first.error();
    const std::filesystem::path install_path = m_folder.tool_path("apitest");
    EXPECT_EQ(testing::read_file(install_path), "bundled program");
    EXPECT_NE(testing::read_file(first->path).find("Exec=\"" + install_path.string() + "\""),
              std::string::npos);

    // Changing the installed copy shows whether the second call copies again; it must keep the
    // changed file.
    testing::write_file(install_path, "copy kept", true);
    ASSERT_TRUE(create_tool_shortcut(m_folder.folders(), "apitest", "API 测试").has_value());
    EXPECT_EQ(testing::read_file(install_path), "copy kept") << "a second call copies nothing";
}

// ---- links where the launcher writes or removes

// A folder of the launcher's own that is a link is refused by every action that would write or remove there, and
// nothing reaches the folder it points to.
TEST_F(ToolActionsTest, ActionsRefuseAToolOrShortcutFolderThatIsALink) {
    const std::filesystem::path user = m_folder.root() / "user folder";
    testing::write_file(user / "Colors.desktop", "the user's own");
    testing::write_file(user / "larkspur_timecalc", "the user's own");
    const std::filesystem::path shortcuts = m_data_home / "applications" / "LarkspurTool";
    std::filesystem::create_directories(shortcuts.parent_path());
    std::filesystem::create_directories(m_folder.root() / "tools");
    testing::write_file(m_folder.tool_path("stampconv"), "program", true);

    // The timecalc tool folder becomes a link to the user's folder, and delete, shortcut and
    // download must all answer the same refusal naming that link.
    std::filesystem::create_directory_symlink(user, m_folder.tool_folder("timecalc"));
    const std::string tool_refusal = "工具目录是符号链接,不会写入: " + m_folder.tool_folder("timecalc").string();
    EXPECT_EQ(delete_tool(m_folder.folders(), "timecalc").error(), tool_refusal);
    EXPECT_EQ(create_tool_shortcut(m_folder.folders(), "timecalc", "Colors").error(), tool_refusal);
    EXPECT_EQ(download_tool_blocking(m_folder.folders(), "timecalc", "http://127.0.0.1:9/tool.exe",
                                     [](const auto&) {}).error(),
              tool_refusal);

    // Then the shortcut folder itself is a link, and a shortcut for a tool that is really
    // installed is refused with a text naming it.
    std::filesystem::create_directory_symlink(user, shortcuts);
    EXPECT_EQ(create_tool_shortcut(m_folder.folders(), "stampconv", "Colors").error(),
              "快捷方式目录是符号链接,不会写入: " + shortcuts.string());

    // The user folder must hold exactly its two files, both with unchanged content.
    EXPECT_EQ(testing::folder_entries(user), (std::vector<std::string>{"Colors.desktop", "larkspur_timecalc"}));
    EXPECT_EQ(testing::read_file(user / "Colors.desktop"), "the user's own");
    EXPECT_EQ(testing::read_file(user / "larkspur_timecalc"), "the user's own");
}

// A link at a file's name in the launcher's own folders is replaced or refused, never written through, and a
// dangling one never makes a file where it points.
TEST_F(ToolActionsTest, ActionsNeverWriteThroughALinkAtAFileOfTheirOwn) {
    const std::filesystem::path user = m_folder.root() / "user folder";
    testing::write_file(user / "Colors.desktop", "the user's own");
    const std::filesystem::path shortcuts = m_data_home / "applications" / "LarkspurTool";
    std::filesystem::create_directories(shortcuts);
    // A link stands at the entry's name; the shortcut must replace it with a real file and leave
    // the user's file untouched.
    std::filesystem::create_symlink(user / "Colors.desktop", shortcuts / "Colors.desktop");
    testing::write_file(m_folder.tool_path("stampconv"), "program", true);
    // A dangling link stands where the tool's lock file would go; the user folder must never gain
    // the file it points to.
    std::filesystem::create_symlink(user / "lock-made-here", m_folder.tool_folder("stampconv") / ".tool.lock");

    const auto shortcut = create_tool_shortcut(m_folder.folders(), "stampconv", "Colors");
    ASSERT_TRUE(shortcut.has_value()) << shortcut.error();
    EXPECT_FALSE(std::filesystem::is_symlink(shortcuts / "Colors.desktop"));
    EXPECT_NE(testing::read_file(shortcuts / "Colors.desktop").find("larkspur_stampconv"), std::string::npos);

    // the bundled program's copy at its install path: never through a dangling link there
    testing::write_file(m_folder.root() / "resources/tools/apitest/larkspur_apitest", "bundled program", true);
    std::filesystem::create_directories(m_folder.tool_folder("apitest"));
    // A dangling link at apitest's install path must make the copy fail, since the copy is made
    // only as a new file.
    std::filesystem::create_symlink(user / "copy-made-here", m_folder.tool_path("apitest"));
    EXPECT_FALSE(create_tool_shortcut(m_folder.folders(), "apitest", "API").has_value());

    // Deleting stampconv removes its folder with the links in it, while the user folder still
    // holds only its own file.
    ASSERT_TRUE(delete_tool(m_folder.folders(), "stampconv").has_value());
    EXPECT_EQ(testing::folder_entries(user), std::vector<std::string>{"Colors.desktop"});
    EXPECT_EQ(testing::read_file(user / "Colors.desktop"), "the user's own");
}

} // namespace
} // namespace larkspur::tools
