/*
 * Tests the tool catalogue and how a tool id becomes a program path and a source. A table of cases
 * lays out files under a temporary folder and checks the path and source that is_tool_installed
 * answers. Other tests cover exact id matching, a broken link, how a bundled path is spelled, a
 * launcher at the root or with an empty folder, and folder read errors. The last ones cover the
 * running program's own folders and the JSON texts of the records.
 */
#include "tool_catalogue.hpp"

#include "tool_test_folder.hpp"
#include <frame/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

namespace larkspur::tools {
namespace {

using testing::ToolTestFolder;

// The catalogue has eleven rows in a fixed order, every program name is larkspur_ plus the id, and
// only the first two rows, editor and apitest, are bundled.
TEST(ToolCatalogue, ElevenRowsInOrderWithTheirProgramNames) {
    const std::vector<std::string_view> ids{"editor",        "apitest",    "jsonformat",   "jsonview",
                                            "jsonconvert",   "htmlminify", "colorpalette", "filebase64",
                                            "imagecompress", "stampconv",  "timecalc"};
    ASSERT_EQ(TOOL_CATALOGUE.size(), ids.size());
    for (std::size_t row = 0; row < ids.size(); ++row) {
        EXPECT_EQ(TOOL_CATALOGUE[row].id, ids[row]);
        EXPECT_EQ(TOOL_CATALOGUE[row].executable, "larkspur_" + std::string(ids[row]));
        EXPECT_EQ(TOOL_CATALOGUE[row].bundled, row < 2);
        EXPECT_EQ(exe_file_name(TOOL_CATALOGUE[row]), "larkspur_" + std::string(ids[row]));
    }
}

TEST(ToolCatalogue, IdsMatchExactly) {
    ASSERT_NE(find_tool("editor"), nullptr);
    // find_tool answers a pointer to the row inside the catalogue itself.
    EXPECT_EQ(find_tool("editor"), &TOOL_CATALOGUE[0]);
    // A different case, surrounding spaces, a prefix and the empty id all fail, so ids match byte
    // for byte. is_tool_installed answers the unknown-tool text even though the folders do not
    // exist.
    for (const char* id : {"Editor", " editor", "editor ", "edit", "", "EDITOR"}) {
        EXPECT_EQ(find_tool(id), nullptr) << '"' << id << '"';
        const auto status = is_tool_installed({"/nonexistent", "/nonexistent"}, id);
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error(), "未知工具");
    }
}

// One layout of files on disk, with the path and source expected from it.
struct LocationCase {
    const char* name;
    const char* id;
    std::vector<std::string> present; // relative to the test folder; a trailing "/" makes a folder
    const char* expected_path;        // relative to the test folder
    const char* source;
};

class ToolLocations : public ::testing::TestWithParam<LocationCase> {};

// The launcher lies in <test folder>/app: launcher folder and resource folder.
TEST_P(ToolLocations, AreResolvedFromWhatIsOnDisk) {
    ToolTestFolder folder;
    const std::filesystem::path app = folder.root() / "app";
    std::filesystem::create_directories(app);
    for (const std::string& entry : GetParam().present) {
        if (entry.ends_with('/')) {
            std::filesystem::create_directories(folder.root() / entry);
        } else {
            testing::write_file(folder.root() / entry, "program", true);
        }
    }
    // Launcher folder and resource folder are both app, so the install path is
    // app/tools/<id>/larkspur_<id>.
    const auto status = is_tool_installed({app, app}, GetParam().id);
    ASSERT_TRUE(status.has_value()) << status.error();
    EXPECT_EQ(status->path, (folder.root() / GetParam().expected_path).string());
    EXPECT_EQ(status->source, GetParam().source);
    EXPECT_EQ(status->installed, std::string(GetParam().source) != "missing");
}

// A bundled program in app/resources wins over one at the install path, and one in a resources
// folder beside app is found too. Only bundled rows are looked for among resources. A missing tool
// still answers its install path, and a folder at the program path counts as installed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolLocations,
    ::testing::Values(
        LocationCase{"bundled_among_resources_first",
                     "editor",
                     {"app/resources/tools/editor/larkspur_editor", "app/tools/editor/larkspur_editor"},
                     "app/resources/tools/editor/larkspur_editor",
                     "bundled"},
        LocationCase{"bundled_at_install_path",
                     "editor",
                     {"app/tools/editor/larkspur_editor"},
                     "app/tools/editor/larkspur_editor",
                     "bundled"},
        LocationCase{"bundled_beside_the_launcher_folder",
                     "apitest",
                     {"resources/tools/apitest/larkspur_apitest"},
                     "resources/tools/apitest/larkspur_apitest",
                     "bundled"},
        LocationCase{"bundled_missing", "apitest", {}, "app/tools/apitest/larkspur_apitest", "missing"},
        LocationCase{"other_tool_among_resources_is_missing",
                     "jsonview",
                     {"app/resources/tools/jsonview/larkspur_jsonview"},
                     "app/tools/jsonview/larkspur_jsonview",
                     "missing"},
        LocationCase{"other_tool_installed",
                     "timecalc",
                     {"app/tools/timecalc/larkspur_timecalc"},
                     "app/tools/timecalc/larkspur_timecalc",
                     "installed"},
        LocationCase{"folder_counts_as_installed",
                     "jsonview",
                     {"app/tools/jsonview/larkspur_jsonview/"},
                     "app/tools/jsonview/larkspur_jsonview",
                     "installed"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link to a missing file counts as missing, and creating its target turns the next call's answer
// to installed, so nothing is remembered between calls.
TEST(ToolLocation, BrokenLinkCountsAsMissingAndNothingIsCached) {
    ToolTestFolder folder;
    const std::filesystem::path tool = folder.tool_path("jsonformat");
    std::filesystem::create_directories(tool.parent_path());
    std::filesystem::create_symlink(folder.root() / "nowhere", tool);
    EXPECT_EQ(is_tool_installed(folder.folders(), "jsonformat")->source, "missing");
    testing::write_file(folder.root() / "nowhere", "program");
    EXPECT_EQ(is_tool_installed(folder.folders(), "jsonformat")->source, "installed");
}

// The launcher folder is a link to the resource folder; a bundled program found is spelled from
// the resource folder, while the install path keeps the launcher folder's spelling.
TEST(ToolLocation, BundledToolIsSpelledFromTheResourceFolder) {
    ToolTestFolder folder;
    const std::filesystem::path real = folder.root() / "real";
    const std::filesystem::path link = folder.root() / "link";
    testing::write_file(real / "tools" / "editor" / "larkspur_editor", "program");
    std::filesystem::create_directory_symlink(real, link);
    const auto status = is_tool_installed({link, real}, "editor");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->path, (real / "tools/editor/larkspur_editor").string());
    EXPECT_EQ(status->source, "bundled");
    EXPECT_EQ(installed_tool_path({link, real}, "editor").value(), link / "tools/editor/larkspur_editor");
}

// A launcher at the root gives /tools/timecalc/larkspur_timecalc, while an empty launcher folder
// cannot be resolved and answers its own text.
TEST(ToolLocation, LauncherAtTheRootOfTheFileSystem) {
    EXPECT_EQ(installed_tool_path({"/", "/"}, "timecalc").value(), "/tools/timecalc/larkspur_timecalc");
    EXPECT_EQ(installed_tool_path({"", ""}, "timecalc").error(), "无法解析安装目录");
}

// When a folder could not be read, its stored error text becomes the answer, but an unknown id
// still answers the unknown-tool text.
TEST(ToolLocation, AnUnreadableProgramPathAnswersTheSystemText) {
    const std::string text = "No such file or directory (os error 2)";
    const ToolFolders unreadable{.launcher_folder = {}, .resource_folder = {}, .launcher_folder_error = text,
                                 .resource_folder_error = text};
    EXPECT_EQ(installed_tool_path(unreadable, "timecalc").error(), text);
    EXPECT_EQ(is_tool_installed(unreadable, "timecalc").error(), text);
    EXPECT_EQ(is_tool_installed(unreadable, "editor").error(), text) << "bundled rows ask the resource folder";
    EXPECT_EQ(is_tool_installed(unreadable, "Editor").error(), "未知工具");
}

// The launcher folder is the folder of /proc/self/exe as the link reads; the resource folder is
// that of its canonical path. readlink does not end the text, so the buffer starts zeroed and one
// byte stays free.
TEST(ToolLocation, CurrentFoldersAreThoseOfTheRunningProgram) {
    const ToolFolders folders = current_tool_folders();
    char program[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", program, sizeof program - 1), 0);
    EXPECT_EQ(folders.launcher_folder, std::filesystem::path(program).parent_path());
    EXPECT_EQ(folders.resource_folder, std::filesystem::canonical(program).parent_path());
    EXPECT_EQ(folders.launcher_folder_error, "");
    EXPECT_EQ(folders.resource_folder_error, "");
}

// Keys come out in sorted order whatever order they were given in, and bytes keeps a count at the
// top of the unsigned 64-bit range exactly.
TEST(ToolRecords, JsonHasThePageFieldNames) {
    EXPECT_EQ(frame::json_text(to_json(ToolInstallStatus{true, "/a/b", "installed"})),
              R"({"installed":true,"path":"/a/b","source":"installed"})");
    EXPECT_EQ(frame::json_text(to_json(ToolDownloadResult{"/a/b", 18446744073709551615u})),
              R"({"bytes":18446744073709551615,"path":"/a/b"})");
    EXPECT_EQ(frame::json_text(to_json(ToolDeleteResult{"/a"})), R"({"path":"/a"})");
    EXPECT_EQ(frame::json_text(to_json(ToolShortcutResult{"/a.desktop"})), R"({"path":"/a.desktop"})");
}

// A folder name with a byte that is not valid UTF-8 comes back with a replacement in the path
// text, so dumping the record to JSON does not throw.
TEST(ToolRecords, PathsThatAreNotUtf8AreAnsweredWithReplacements) {
    ToolTestFolder folder;
    const std::filesystem::path odd = folder.root() / "caf\xE9";
    const auto status = is_tool_installed({odd, odd}, "timecalc");
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(status->path.find("caf\xEF\xBF\xBD/tools"), std::string::npos);
    EXPECT_NO_THROW((void)frame::json_text(to_json(*status)));
}

} // namespace
} // namespace larkspur::tools
