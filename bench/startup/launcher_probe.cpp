// The launcher exactly as it starts for a user, except that the first show_main_window of its page prints
// "ready" on standard output; three seconds later the program ends, so that the benchmark can read its memory
// meanwhile.
#include "launcher.hpp"
#include <chrono>
#include <cstdio>
#include <frame/single_instance_addon.hpp>
#include <frame/startup.hpp>
#include <frame/trace.hpp>
#include <larkspur/config/build_context.hpp>
#include <optional>
#include <thread>

int main() {
    frame::trace_phase("run started");
    bool reported = false;
    frame::Builder builder;
    builder.add_on(frame::single_instance_addon(larkspur::on_second_instance))
        .command_handler([&reported](frame::App& app, frame::CommandCall& call) {
            bool first_show = !reported && call.command() == "show_main_window";
            bool handled = larkspur::dispatch_command(app, call);
            if (first_show) {
                reported = true;
                std::puts("ready");
                std::fflush(stdout);
                std::thread([app]() mutable {
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                    (void)app.exit(0);
                }).detach();
            }
            return handled;
        })
        .setup(larkspur::setup_main_window);

    auto files = larkspur::embedded_launcher_files();
    std::optional<frame::AppContext> context;
    frame::run_on_large_stack([&] { context = larkspur::build_context(files); });
    frame::trace_phase("context built");
    auto exit_code = builder.run(std::move(*context));
    if (!exit_code)
        frame::fail_fast("running the application failed: " + exit_code.error());
    return *exit_code;
}
