// The launcher exactly as it starts for a user, except that the first show_main_window of its page prints
// "ready" on standard output; three seconds later the program ends, so that the benchmark can read its memory
// meanwhile.
#include "launcher.hpp"
#include <frame/json.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

int main() {
    auto program = larkspur::launcher_program();
    for (auto& command : program.commands) {
        if (command.name != "show_main_window")
            continue;
        auto reported = std::make_shared<bool>(false);
        command.body = [body = command.body, reported](frame::Invocation& call) {
            auto answer = body(call);
            if (!*reported) {
                *reported = true;
                std::puts("ready");
                std::fflush(stdout);
                std::thread([app = call.app]() mutable {
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                    (void)app.exit(0);
                }).detach();
            }
            return answer;
        };
    }
    frame::run_program(std::move(program));
}
