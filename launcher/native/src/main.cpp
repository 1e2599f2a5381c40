#include "launcher.hpp"

// Starts the launcher; run never returns, so main has no return statement.
int main() {
    larkspur::run();
}
