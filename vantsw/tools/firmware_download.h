// The utility's own firmware download ("Download new firmware to master"):
// the module's serial loader on the link's port at 19200 baud, records of
// at most 8 bytes, progress on two lines of a popup. The link gives its
// port up for the download and is connected again afterwards.
#pragma once

void DownloadFirmwareCommand();
