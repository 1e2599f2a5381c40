/*
 * Lists the tester's commands: only the suite's shared show_main_window and exit_app.
 */
#include "apitest.hpp"
#include <larkspur/suite/main_window.hpp>

namespace larkspur::apitest {

frame::CommandTable apitest_commands() {
    return {
        larkspur::suite::show_main_window_command(),
        larkspur::suite::exit_app_command(),
    };
}

} // namespace larkspur::apitest
