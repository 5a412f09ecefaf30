// Opening the link a setup record describes, without a screen: shared by
// the full-screen connect routine and the script commands, which only
// differ in where their words go.
#pragma once

#include <functional>
#include <string>

#include "vantsw/comm/setup/setup_state.h"

// Told which link is about to be opened, before the open starts (which may
// take seconds): a format with one %s and the port or host it names.
using LinkOpenNotice = std::function<void(const char* format, const std::string& name)>;

// Opens the link of r on port (ignored for Modbus TCP) through api. Null
// when nothing opened, with *why set to the reason the link layer gave (may
// be empty; connection type NONE opens nothing and gives none). Adjusts the
// record's words that the link type fixes (data bits, the Modbus drop).
LinkHandle* OpenRecordLink(SetupRecord& r, const std::string& port, const LinkApi& api,
                           const LinkOpenNotice& notice, std::string* why);

// Puts the record's line settings, reply timeout and (on Sy/Max links) error
// check on an open link; the priority stays as the link has it. False with
// the link's text in *why when the settings were refused.
bool ApplyRecordSettings(LinkHandle* link, const SetupRecord& r, const LinkApi& api, std::string* why);
