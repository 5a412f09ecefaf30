#pragma once
// vantsim's loader mode: `vantsim --loader [options]` plays the module's
// serial loader on a pseudo-terminal until it is interrupted.

namespace vantsim {

// argv[0] is the program, argv[1] may be "--loader". Returns the exit code.
int LoaderMain(int argc, char** argv);

}  // namespace vantsim
