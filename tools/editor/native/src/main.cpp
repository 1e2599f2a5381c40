/*
 * Hands the process to larkspur::editor::run; reaching the end of main returns 0.
 */
#include "editor.hpp"

int main() {
    larkspur::editor::run();
}
