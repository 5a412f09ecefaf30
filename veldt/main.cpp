/*
 * Entry point: passes argc and argv to RunVeldt and returns its result.
 */
#include "veldt/app.h"

int main(int argc, char** argv) { return veldt::RunVeldt(argc, argv); }
