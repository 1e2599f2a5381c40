/*
 * Lists every framework operation the suite's pages may call, written as "<area>|<operation>", and
 * turns the list into access rules. The entries are the 8 application, 4 event, 5 image, 22 menu,
 * 8 path, 1 resources, 12 tray, 6 webview and 36 window operations, 102 in all, matching the
 * array's size.
 */
#include <larkspur/suite/grants.hpp>

#include <array>
#include <string_view>

namespace larkspur::suite {

namespace {

// Every operation the suite's pages may call, "<area>|<operation>". The areas' default sets come first, then
// the window and webview actions that the window chrome needs.
constexpr std::array<std::string_view, 102> granted_operations = {
    // application (8)
    "app|name",
    "app|version",
    "app|identifier",
    "app|framework_version",
    "app|bundle_type",
    "app|supports_multiple_windows",
    "app|register_listener",
    "app|remove_listener",
    // event bus (4)
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    // images (5)
    "image|new",
    "image|from_bytes",
    "image|from_path",
    "image|rgba",
    "image|size",
    // menus (22)
    "menu|new",
    "menu|create_default",
    "menu|append",
    "menu|prepend",
    "menu|insert",
    "menu|remove",
    "menu|remove_at",
    "menu|items",
    "menu|get",
    "menu|popup",
    "menu|text",
    "menu|set_text",
    "menu|is_enabled",
    "menu|set_enabled",
    "menu|is_checked",
    "menu|set_checked",
    "menu|set_accelerator",
    "menu|set_icon",
    "menu|set_as_app_menu",
    "menu|set_as_window_menu",
    "menu|set_as_help_menu_for_app",
    "menu|set_as_windows_menu_for_app",
    // paths (8)
    "path|resolve_directory",
    "path|resolve",
    "path|normalize",
    "path|join",
    "path|dirname",
    "path|extname",
    "path|basename",
    "path|is_absolute",
    // resources (1)
    "resources|close",
    // trays (12)
    "tray|new",
    "tray|get_by_id",
    "tray|remove_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_menu",
    "tray|set_show_menu_on_left_click",
    "tray|set_menu_on_left_click",
    "tray|set_temp_dir_path",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    // webviews (4 defaults + 2 actions)
    "webview|get_all_webviews",
    "webview|webview_position",
    "webview|webview_size",
    "webview|internal_toggle_devtools",
    "webview|create_webview",
    "webview|create_webview_window",
    // windows, queries (28)
    "window|get_all_windows",
    "window|scale_factor",
    "window|inner_position",
    "window|outer_position",
    "window|inner_size",
    "window|outer_size",
    "window|is_fullscreen",
    "window|is_minimized",
    "window|is_maximized",
    "window|is_focused",
    "window|is_decorated",
    "window|is_resizable",
    "window|is_maximizable",
    "window|is_minimizable",
    "window|is_closable",
    "window|is_visible",
    "window|is_enabled",
    "window|title",
    "window|current_monitor",
    "window|primary_monitor",
    "window|available_monitors",
    "window|monitor_from_point",
    "window|cursor_position",
    "window|theme",
    "window|is_always_on_top",
    "window|activity_name",
    "window|scene_identifier",
    "window|internal_toggle_maximize",
    // windows, actions (8)
    "window|create",
    "window|close",
    "window|minimize",
    "window|unminimize",
    "window|toggle_maximize",
    "window|set_focus",
    "window|set_always_on_top",
    "window|start_dragging",
};

} // namespace

// Builds a fresh AccessRules on each call and fills only its granted operations; nothing else in
// the rules is set. Adding an operation means adding its string and raising the array's size,
// because extra initialisers do not compile.
frame::AccessRules default_grants() {
    frame::AccessRules rules;
    // Inserts each entry, in array order.
    for (std::string_view operation : granted_operations)
        rules.granted.emplace(operation);
    // Returned by value, so every caller gets its own copy of the rules.
    return rules;
}

} // namespace larkspur::suite
