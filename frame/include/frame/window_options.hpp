#pragma once
// The fifteen settings of a webview window, as the programs' configurations and the pages give them.
#include <frame/result.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace frame {

struct WindowOptions {
    std::string label;
    std::string title;
    std::string url = "/"; // a path of the program's own pages ("/", "#/update") or a complete address
    double width = 800;
    double height = 600;
    double min_width = 0;
    double min_height = 0;
    bool center = false;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool drag_drop_enabled = true;
    bool visible = true;
    bool maximizable = true;
    bool resizable = true;
};

// Reads the page-side form (camelCase keys: label, title, url, width, height, minWidth, minHeight, center,
// decorations, shadow, transparent, dragDropEnabled, visible, maximizable, resizable). `label` is required;
// absent keys keep their defaults; a key of the wrong type is refused with a text naming it.
Result<WindowOptions> window_options_from_json(const nlohmann::json& object);

// A label is 1 to 128 characters of a-z, A-Z, 0-9, "-", "/", ":" and "_".
bool is_valid_window_label(std::string_view label);

} // namespace frame
