#include <frame/http_facility.hpp>
#include <larkspur/suite/grants.hpp>
#include <larkspur/suite/main_window.hpp>
#include <larkspur/apitest/build_context.hpp>

namespace larkspur::apitest {

frame::WindowOptions main_window_options() {
    frame::WindowOptions window = larkspur::suite::main_window_options(MAIN_WINDOW_LABEL, "LarkspurApiTest", 900, 650);
    window.min_width = 800;
    window.min_height = 650;
    window.maximizable = true;
    window.resizable = true;
    return window;
}

// What the tester's pages may load: their own files and worker; pictures of any address (the picture cards);
// remote pages and documents made from answers in the preview frame; WebSocket connections of any address. No
// form of the pages submits anywhere.
const char* const content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; font-src 'self' data:; connect-src 'self' ws: wss:; "
    "worker-src 'self'; frame-src blob: http: https:; object-src 'none'; base-uri 'none'; form-action 'none'";

frame::AppContext build_context(frame::EmbeddedFiles files) {
    frame::AppContext context;
    context.identity = {
        .product_name = "LarkspurApiTest",
        .version = "0.1.0",
        .identifier = APITEST_IDENTIFIER,
        .package_name = "larkspur_apitest",
    };
    context.windows = {main_window_options()};
    context.access_rules = larkspur::suite::default_grants();
    frame::grant_http_facility(context.access_rules);
    context.embedded_files = files;
    context.scheme = "larkspur";
    context.frame_name = "larkspur";
    // LARKSPUR_DEV_SERVER=1 loads the front end from its development server (npm run dev).
    context.development_switch = "LARKSPUR_DEV_SERVER";
    context.development_url = "http://localhost:1431";
    context.content_security_policy = content_security_policy;
    return context;
}

} // namespace larkspur::apitest
