#include <frame/desktop_facilities.hpp>
#include <larkspur/suite/grants.hpp>
#include <larkspur/suite/main_window.hpp>
#include <frame/file_system_facility.hpp>
#include <larkspur/editor/build_context.hpp>

namespace larkspur::editor {

frame::WindowOptions editor_window_options() {
    frame::WindowOptions window = larkspur::suite::main_window_options(EDITOR_WINDOW_LABEL, "LarkspurEditor", 900, 650);
    window.min_width = 800;
    window.min_height = 650;
    window.drag_drop_enabled = true;
    window.maximizable = true;
    window.resizable = true;
    return window;
}

// The program's own folders and their direct entries, twice over as the configuration has always listed them,
// then the Downloads folder with everything below it.
std::vector<std::string> file_system_scope() {
    std::vector<std::string> patterns;
    for (int round = 0; round < 2; ++round)
        for (const char* folder : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
            patterns.emplace_back(folder);
            patterns.push_back(std::string(folder) + "/*");
        }
    for (const char* pattern : {"$DOWNLOAD", "$DOWNLOAD/*", "$DOWNLOAD/**"})
        patterns.emplace_back(pattern);
    return patterns;
}

frame::AccessRules access_rules() {
    frame::AccessRules rules = larkspur::suite::default_grants();
    frame::grant_clipboard(rules);
    frame::grant_dialog_facility(rules);
    frame::grant_open_in_browser(rules);
    frame::grant_file_system_facility(rules, file_system_scope());
    return rules;
}

// What the editor's pages may load: their own files, the Markdown component's renderers among them (Graphviz
// and the converter run in workers made from blobs); pictures, sound and video of any address and web pages in
// frames, as documents show them; no script, style sheet or frame from anywhere else; no form submits
// anywhere.
const char* const content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; media-src 'self' data: blob: http: https:; font-src 'self' data:; "
    "connect-src 'self'; worker-src 'self' blob:; frame-src http: https:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'";

frame::AppContext build_context(frame::EmbeddedFiles files) {
    frame::AppContext context;
    context.identity = {
        .product_name = "LarkspurEditor",
        .version = "0.1.0",
        .identifier = EDITOR_IDENTIFIER,
        .package_name = "larkspur_editor",
    };
    context.windows = {editor_window_options()};
    context.access_rules = access_rules();
    context.embedded_files = files;
    context.icon_key = ""; // the front end inlines its logo; there is no window icon file yet
    context.scheme = "larkspur";
    context.frame_name = "larkspur";
    context.development_switch = "LARKSPUR_DEV_SERVER";
    context.development_url = "http://localhost:1430";
    // Opening a large document frees and takes again hundreds of megabytes within seconds.
    context.web_processes_keep_freed_memory = true;
    context.content_security_policy = content_security_policy;
    return context;
}

} // namespace larkspur::editor
