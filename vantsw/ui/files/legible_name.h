// The form in which the picker shows a name found on disk. The screen
// draws one byte per cell in the PC code page, so the bytes of a UTF-8
// name would come out as unrelated glyphs ("Üml" as "├£ml"). Each
// non-ASCII character (a whole UTF-8 sequence, or a byte that starts
// none) is shown as one '?' instead; ASCII is kept as it is. Only the
// shown form changes: the picker keeps the real name to open.
#pragma once

#include <string>

std::string LegibleName(const std::string& name);
