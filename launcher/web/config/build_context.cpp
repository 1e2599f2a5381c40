#include <larkspur/config/build_context.hpp>

namespace larkspur {

frame::WindowOptions main_window_options() {
    frame::WindowOptions window = frame::suite_main_window("mainWin", "LarkspurTools", 950, 650);
    window.min_width = 950;
    window.min_height = 650;
    window.maximizable = false;
    window.resizable = false;
    return window;
}

frame::AppContext build_context(frame::EmbeddedFiles files) {
    frame::AppContext context;
    context.identity = {
        .product_name = "LarkspurTool",
        .version = "2.0.0",
        .identifier = LAUNCHER_IDENTIFIER,
        .package_name = "larkspurtool",
    };
    context.windows = {main_window_options()};
    context.access_rules = frame::default_suite_grants();
    context.embedded_files = files;
    context.icon_key = "/favicon.png";
    context.scheme = "larkspur";
    context.frame_name = "larkspur";
    context.development_switch = "LARKSPUR_DEV_SERVER";
    return context;
}

} // namespace larkspur
