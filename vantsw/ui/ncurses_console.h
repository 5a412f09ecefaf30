#pragma once
// The Console on a real terminal through ncursesw: 80 x 25 cells in the top
// left corner of the terminal, the program's colours, PC frame characters
// as Unicode box drawing (line-drawing characters when the locale is not
// UTF-8), and the terminal's key sequences decoded into InputKey values.

#include <memory>

#include "vantsw/ui/console.h"

std::unique_ptr<Console> MakeNcursesConsole();
