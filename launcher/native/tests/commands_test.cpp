// The launcher's command table as data: its names in the order they are compared, the argument keys each
// command reads in order, and where it runs. How the frame matches names and reads arguments is tested with
// the frame (frame_app/CommandTable).
#include "launcher.hpp"
#include <gtest/gtest.h>

namespace {

struct Row {
    std::string name;
    std::vector<std::string> keys;
    frame::RunsOn runs_on = frame::RunsOn::MainThread;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << row.name << "(";
    for (const auto& key : row.keys)
        out << key << " ";
    return out << (row.runs_on == frame::RunsOn::BlockingPool ? ") on the pool" : ")");
}

} // namespace

TEST(LauncherCommands, SevenCommandsInTableOrderWithTheirTextArguments) {
    using enum frame::RunsOn;
    const std::vector<Row> expected{
        {"show_main_window", {}},
        {"exit_app", {}},
        {"is_tool_installed", {"toolId"}},
        {"launch_tool", {"toolId"}},
        {"download_tool", {"toolId", "downloadUrl"}, BlockingPool},
        {"delete_tool", {"toolId"}},
        {"create_tool_shortcut", {"toolId", "shortcutName"}},
    };
    std::vector<Row> table;
    for (const auto& command : larkspur::launcher_commands()) {
        Row row{command.name, {}, command.runs_on};
        for (const auto& reader : command.args) {
            EXPECT_EQ(reader.kind, frame::ArgKind::Text) << command.name << " " << reader.key;
            row.keys.push_back(reader.key);
        }
        EXPECT_TRUE(command.body) << command.name;
        table.push_back(row);
    }
    EXPECT_EQ(table, expected);
}
