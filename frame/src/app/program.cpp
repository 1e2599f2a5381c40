/*
 * Runs a Program. It registers the add-ons, commands and setup with a Builder, builds the app
 * context on a large-stack thread, and runs the builder. It then ends the process with the exit
 * code, or with a fatal message when running failed.
 */
#include <frame/program.hpp>
#include <frame/startup.hpp>
#include <frame/trace.hpp>
#include <optional>

namespace frame {

void run_program(Program program, EmbeddedFiles web_files) {
    trace_phase("run started");
    Builder builder;
    for (auto& add_on : program.add_ons)
        builder.add_on(std::move(add_on));
    builder.command_handler(command_handler(std::move(program.commands)));
    if (program.setup)
        builder.setup(std::move(program.setup));

    std::optional<AppContext> context;
    // run_on_large_stack joins its thread before returning, so the assignment to context has
    // finished before context is dereferenced below.
    run_on_large_stack([&] { context = program.build_context(web_files); });
    trace_phase("context built");

    auto exit_code = builder.run(std::move(*context));
    // Neither fail_fast nor end_process returns, so the process always ends here.
    if (!exit_code)
        fail_fast(program.failure_text + ": " + exit_code.error());
    end_process(*exit_code);
}

} // namespace frame
