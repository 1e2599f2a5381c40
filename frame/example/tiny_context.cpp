/*
 * Builds frame_tiny's start-up configuration: its identity, one centred 640×480 window labelled
 * MAIN_WINDOW_LABEL, the suite's default grants and the given embedded front-end files, served
 * under the "frametiny" scheme and frame name.
 */
#include "tiny_context.hpp"
#include <larkspur/suite/grants.hpp>

namespace tiny {

frame::AppContext build_context(frame::EmbeddedFiles files) {
    frame::AppContext context;
    context.identity = {
        .product_name = "FrameTiny",
        .version = "1.0.0",
        .identifier = "org.example.frametiny",
        .package_name = "frame_tiny",
    };
    frame::WindowOptions window;
    window.label = MAIN_WINDOW_LABEL;
    window.title = "Frame Tiny";
    window.width = 640;
    window.height = 480;
    window.center = true;
    context.windows = {window};
    context.access_rules = larkspur::suite::default_grants();
    context.embedded_files = files;
    context.scheme = "frametiny";
    context.frame_name = "frametiny";
    context.web_processes_keep_freed_memory = true; // the frame's own tests see the module at work
    return context;
}

} // namespace tiny
