/*
 * Assembles the API tester program and starts it. Its parts are a single-instance add-on whose
 * later start brings the "apitest" window forward, and the HTTP facility add-on. It also takes the
 * two shared commands, a setup hook that makes closing that window end the program, and the
 * built-in context from build_context.
 */
#include "apitest.hpp"
#include <frame/http_facility.hpp>
#include <larkspur/suite/main_window.hpp>
#include <frame/app_exit.hpp>
#include <frame/single_instance_addon.hpp>
#include <larkspur/apitest/build_context.hpp>

namespace larkspur::apitest {

frame::Result<void> setup_exit_on_close(frame::App& app) {
    frame::install_exit_on_close(app, MAIN_WINDOW_LABEL);
    return {};
}

frame::Program apitest_program() {
    return {
        // A second start only brings the window forward; its arguments have no effect.
        .add_ons = {frame::single_instance_addon(larkspur::suite::bring_main_window_forward(MAIN_WINDOW_LABEL)),
                    frame::http_facility_addon()},
        .commands = apitest_commands(),
        .setup = setup_exit_on_close,
        .build_context = build_context,
        .failure_text = "error while running LarkspurApiTest",
    };
}

void run() {
    frame::run_program(apitest_program());
}

} // namespace larkspur::apitest
