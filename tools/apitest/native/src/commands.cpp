#include "apitest.hpp"
#include <frame/shared_commands.hpp>

namespace larkspur::apitest {

frame::CommandTable apitest_commands() {
    return {
        frame::show_main_window_command(),
        frame::exit_app_command(),
    };
}

} // namespace larkspur::apitest
