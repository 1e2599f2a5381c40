/*
 * Program entry that hands straight to run, which never returns.
 */
#include "apitest.hpp"

int main() {
    larkspur::apitest::run();
}
