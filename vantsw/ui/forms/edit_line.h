// Line entry: all typed input goes through EditLine. The operator edits a
// string inside a fixed field with a set of accepted characters, a set of
// keys that end the entry, ctrl-key editing and hot keys that stay live.
//
// Editing keys (when not in the exit set): Left, Right, Home/ctrl-A,
// End/ctrl-G, ctrl-D (delete to end), ctrl-Y (delete all), ctrl-U (delete
// before the cursor), ctrl-F / ctrl-R (next / previous word), Delete /
// ctrl-V, Backspace; Esc empties the text and ends the entry.
#pragma once

#include <cstdint>

#include "vantsw/ui/forms/form_types.h"

// Edits `buffer` (at least width + 1 bytes, width at most 132) in the field
// at (row, col). `accepted` is a BuildCharSet range string of characters
// (code page bytes), `exitKeys` a BuildKeySet string of one-byte key codes
// (e.g. "\r\x1b\x8a": Enter, Esc, Down). `fill` pads the field while it
// is edited. `flags` are the kEdit* bits of form_types.h. Returns the key
// that ended the entry; the result is zero-terminated, or with kEditPad
// exactly `width` characters (then also followed by a zero byte).
int EditLine(char* buffer, int row, int col, int width, int fill, const char* accepted,
             const char* exitKeys, std::uint32_t flags);
