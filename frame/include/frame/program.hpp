#pragma once
// One program's start-up: its add-on modules, its command table, its setup hook, its application context and
// the text a failed start ends with. Everything else of starting a program is the frame's.
#include <frame/app.hpp>
#include <frame/command_table.hpp>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Defined by the source frame_add_program generates from the program's built front end.
std::span<const frame::EmbeddedFile> frame_program_web_files();

namespace frame {

struct Program {
    std::vector<AddOn> add_ons; // in registration order; the single-instance facility comes first
    CommandTable commands;
    SetupHook setup; // runs once the configured windows exist; may be empty
    // Builds the application context from the program's embedded front end, on a thread of its own with an
    // 8 MiB stack that ends before the application is built.
    std::function<AppContext(EmbeddedFiles)> build_context;
    // What a failed start says on standard error, before ": " and the error ("error while running ...").
    std::string failure_text;
};

// Builds the context, then builds and runs the application; ends the process with the event loop's exit
// code. A failure to build or run ends the process at once with failure_text.
[[noreturn]] void run_program(Program program, EmbeddedFiles web_files);

// The front end that frame_add_program compressed into this program.
inline EmbeddedFiles program_web_files() {
    return EmbeddedFiles(frame_program_web_files());
}

// run_program with the program's own front end.
[[noreturn]] inline void run_program(Program program) {
    run_program(std::move(program), program_web_files());
}

} // namespace frame
