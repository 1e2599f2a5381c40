/*
 * Builds the launcher's application context from constants: its identity, a single fixed-size main
 * window, the suite's default grants, the embedded front end, the scheme and frame name, the
 * development switch and the content security policy.
 */
#include <larkspur/config/build_context.hpp>
#include <larkspur/suite/grants.hpp>
#include <larkspur/suite/main_window.hpp>

namespace larkspur {

frame::WindowOptions main_window_options() {
    frame::WindowOptions window = larkspur::suite::main_window_options("mainWin", "LarkspurTools", 950, 650);
    // The minimum equals the size, and the window is neither resizable nor maximizable, so it
    // stays at 950 by 650.
    window.min_width = 950;
    window.min_height = 650;
    window.maximizable = false;
    window.resizable = false;
    return window;
}

// What the launcher's pages may load: their own files, and the framed web pages (online tools, NAS,
// update). No form of the pages submits anywhere.
const char* const content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self'; "
    "frame-src http: https:; object-src 'none'; base-uri 'none'; form-action 'none'";

frame::AppContext build_context(frame::EmbeddedFiles files) {
    frame::AppContext context;
    context.identity = {
        .product_name = "LarkspurTool",
        .version = "2.0.0",
        .identifier = LAUNCHER_IDENTIFIER,
        .package_name = "larkspurtool",
    };
    context.windows = {main_window_options()};
    context.access_rules = larkspur::suite::default_grants();
    // The file table given by the caller becomes the context's embedded front end.
    context.embedded_files = files;
    context.icon_key = "/favicon.png";
    context.scheme = "larkspur";
    context.frame_name = "larkspur";
    context.development_switch = "LARKSPUR_DEV_SERVER";
    context.content_security_policy = content_security_policy;
    return context;
}

} // namespace larkspur
