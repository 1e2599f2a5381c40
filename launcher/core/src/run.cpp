#include "launcher.hpp"
#include <frame/single_instance_addon.hpp>
#include <frame/startup.hpp>
#include <frame/trace.hpp>
#include <larkspur/config/build_context.hpp>
#include <optional>

namespace larkspur {

void run() {
    frame::trace_phase("run started");
    frame::Builder builder;
    builder.add_on(frame::single_instance_addon(on_second_instance))
        .command_handler(dispatch_command)
        .setup(setup_main_window);

    // The context is built on a thread of its own with an 8 MiB stack, which ends before the application
    // starts.
    auto files = embedded_launcher_files();
    std::optional<frame::AppContext> context;
    frame::run_on_large_stack([&] { context = build_context(files); });
    frame::trace_phase("context built");

    auto exit_code = builder.run(std::move(*context));
    if (!exit_code)
        frame::fail_fast("running the application failed: " + exit_code.error());
    frame::end_process(*exit_code);
}

} // namespace larkspur
