// The main of verdict::main: a test program made of VERDICT_TEST files alone.

#include "verdict/registry.hpp"

int main(int argc, char** argv) {
    verdict::run_registered(argc, argv);
}
