// The simulator's main entry.
#include "server/simulator.h"

int main(int argc, char** argv) { return ostrelws::run_simulator(argc, argv); }
