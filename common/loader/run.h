// A download run and a CPLD update, and the Query button's exchange: the
// entry points the downloader's window, its command line and vantsw's
// download command use.
//
// Each call runs to its end on the calling thread; call it from a worker
// thread and implement LoaderView so that it hands calls to the GUI thread.
// To cancel, set the atomic flag passed in (clear it before the run
// starts); a download notices it after the current record, a CPLD update
// between instructions, and the run returns 0. The port and the file are
// closed on every path out of these calls.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "common/loader/image_file.h"
#include "common/loader/loader_session.h"
#include "common/loader/loader_view.h"
#include "common/loader/run_options.h"

namespace loader {

// Opens the progress window's run: sets the title and the file line,
// progress 0, Cancel shown, reads the file's header and runs RunDownload
// (firmware image) or UpdateCpld (CPLD update file). Returns 1 when a
// firmware image was programmed and verified (add it to the recent files),
// else 0. cancel may be null.
int RunFile(const RunOptions& options, LoaderView& view,
            const std::atomic<bool>* cancel);

// The download of an open firmware image. 1 on success, 0 otherwise.
int RunDownload(LoaderSession& session, ImageFile& file);

// The CPLD update of an open CPLD update file. Always 0, so that a CPLD
// file never joins the recent files.
int UpdateCpld(LoaderSession& session, ImageFile& file);

// ConfirmRevision: compares the header's revision with the loader's ":R\r"
// reply and asks "Commit Firmware?" when prompts are on. True to go on.
bool ConfirmRevision(LoaderSession& session, const ImageHeader& header,
                     const std::string& reply);

// The Query button: finds the loader quietly and asks for the firmware
// revision, or for the usercode when usercode_index is set (a CPLD update
// file is selected). Returns the text for "Current firmware revision:":
// the reply, "COM: Unavailable", "Module unresponsive" or
// "Module query failed"; "Not queried" when cancel (may be null) was set
// during the query, which then ends within one reply timeout. The port is
// closed again.
std::string QueryRevisionField(const RunOptions& options,
                               std::optional<int> usercode_index,
                               const std::atomic<bool>* cancel = nullptr);

}  // namespace loader
