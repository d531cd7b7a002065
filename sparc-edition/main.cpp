/*
 * Entry point: passes argc and argv to sparc::Main and returns its status.
 */
#include "sparc-edition/program.h"

int main(int argc, char** argv) { return sparc::Main(argc, argv); }
