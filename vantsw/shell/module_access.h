#pragma once
// What the menu does before a function that talks to the module.

// "Ensure a link": with no current link, offers the link form; true when a
// link is open afterwards.
bool EnsureLink();

// Ensure a link, then identify the module. `model` is the model name the
// function needs ("VANT"; empty accepts any module). False when there is no
// link, or when identification failed and the operator gave up with Esc
// (after F10 the function runs all the same).
bool EnsureModule(const char* model);
