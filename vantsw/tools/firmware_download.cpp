/*
 * Downloads a firmware image into the module over its serial port through a loader session.
 * DownloadFirmwareCommand shows the popup, lets the operator pick a .VLD image and closes the
 * program's link. It then opens the port itself, lends it to the session for Download, takes it
 * back and reconnects. Download checks the image and the module's type, sets the key, erases,
 * sends each block as short data records and asks for the checksum. It stops at the first failure,
 * with its words in the popup or the error window.
 */
#include "vantsw/tools/firmware_download.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/loader/image_file.h"
#include "common/loader/loader_session.h"
#include "common/serial/serial_port.h"
#include "vantsw/comm/setup/link_setup.h"
#include "vantsw/comm/sio/nt_sio.h"
#include "vantsw/tools/firmware_download_view.h"
#include "vantsw/ui/error_window.h"
#include "vantsw/ui/files/file_list.h"
#include "vantsw/ui/files/file_picker.h"
#include "vantsw/ui/popup.h"
#include "vantsw/ui/screen.h"

namespace {

// The erase is given ten times the time of the key and of each record.
constexpr int kLoaderBaud = 19200;
constexpr int kKeyTimeoutMs = 1000;
constexpr int kEraseTimeoutMs = 10000;
constexpr int kRecordTimeoutMs = 1000;
// Each data record carries at most 8 bytes, as 16 hex digits after the address.
constexpr unsigned long kRecordBytes = 8;

// The utility's exchanges: no flush before a status command, 500 ms
// flushes, one attempt per text query.
loader::ExchangeStyle UtilityStyle() {
  loader::ExchangeStyle style;
  style.flush_before_command = false;
  style.retry_flush_ms = 500;
  style.query_attempts = 1;
  style.flush_before_query = true;
  style.not_responding = "Master not responding.";
  return style;
}

// The bytes are little-endian: 01 02 00 00 gives 0x201. The last byte is widened first, so
// shifting it by 24 stays unsigned.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Each text the loader has for the status goes to the error window as its own line.
void ShowStatusTexts(int status) {
  for (const std::string& text : loader::StatusTexts(status)) ErrorWindow(text.c_str());
}

// Only a regular file is opened: a named pipe would wait for a writer.
bool OpensForRead(const std::string& path) {
  struct stat st;
  // stat comes before fopen, so fopen never meets anything but a regular file; one that exists but
  // cannot be opened still fails.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Step 2: the image. False after Esc.
bool PickImage(std::string* path) {
  for (;;) {
    std::string base;
    // Loops until a readable file is picked or Esc. The picker gives a base name and the extension
    // is added back.
    if (!FilePicker(kDownloadSecondRow, 34, "*.VLD", base, 1)) return false;
    *path = DiskFileName(base + ".VLD");
    if (OpensForRead(*path)) return true;
    ErrorMessage("Can't open file \"%s\" for read.", path->c_str());
  }
}

// The header checks, in the utility's words: a CPLD update file is not
// for this command. A file that cannot be sent whole is refused before
// anything is erased.
bool CheckImage(const std::string& path, loader::ImageFile* file) {
  uint8_t raw[loader::kHeaderSize];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // No file, or fewer than kHeaderSize bytes, counts as unreadable.
  const bool whole = f && std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  if (f) std::fclose(f);
  if (!whole) {
    ErrorWindow("Unable to read input file");
    return false;
  }
  // The magic is checked on the raw bytes before the full header parse, so a foreign file gets
  // this message and not a parse error.
  if (Le32(raw) != loader::kFirmwareMagic) {
    ErrorWindow("File is not compatible with this program");
    return false;
  }
  std::string error;
  int blocks = 0;
  if (!file->ReadImageHeader(path, &error) || !loader::CheckImageBlocks(*file, &blocks, &error)) {
    // The parser's text goes in as an argument to %s, so a % inside it is not taken as a format.
    ErrorMessage("%s", error.c_str());
    return false;
  }
  return true;
}

std::string DataRecord(const char* letters, unsigned long address, const uint8_t* data, unsigned long n) {
  char text[16];
  // The address is cut to 24 bits so it always fills six hex digits: letters "W", address 0x1234
  // and bytes AB CD give ":W001234ABCD\r".
  std::snprintf(text, sizeof text, ":%s%06lX", letters, address & 0xFFFFFF);
  std::string record = text;
  for (unsigned long i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "%02X", data[i]);
    record += text;
  }
  return record + "\r";
}

// Steps 4 to 13, on an open port. Returns when the download ends, however.
// The loader's exchanges wait on the line without reading keys, so the
// popup's lines are put on the terminal before each one: at once before the
// slow ones (a query, the key, the erase, the checksum), at most 20 times a
// second before the data records, which follow each other every few ms.
void Download(loader::LoaderSession& session, const std::string& path) {
  loader::ImageFile file;
  if (!CheckImage(path, &file)) return;
  const loader::ImageHeader& header = file.Header();
  // This decides the record letters below: "W" when the image needs the key, "Z42" otherwise.
  const bool needsKey = loader::ImageNeedsKey(file) == loader::KeyCheck::NeedsKey;

  UpdateScreen();
  // The module reports its type first. An image for another type stops here, before the key is set
  // or anything is erased.
  if (!session.QueryModule(":N\r", "Connected card is type ", 500)) return;
  if (!loader::CheckModuleType(header, session.Reply())) {
    ErrorMessage("This file is for card type %s and is not compatible with this card.",
                 header.module_type.c_str());
    return;
  }
  UpdateScreen();
  if (!session.QueryModule(":R\r", "Current revision ", 500)) return;
  DownloadLine(kDownloadSecondRow, "File revision \"" + header.revision + "\"");

  UpdateScreen();
  // Key, then erase: if either fails, its status texts are shown and the function leaves before
  // any record is sent.
  int status = session.SendCommand(":K0\r", kKeyTimeoutMs);
  if (status != 0) {
    ErrorWindow("Unable to set key");
    ShowStatusTexts(status);
    return;
  }
  DownloadLine(kDownloadFirstRow, "Erasing...");
  UpdateScreen();
  status = session.SendCommand(":E\r", kEraseTimeoutMs);
  if (status != 0) {
    DownloadLine(kDownloadSecondRow, "Unable to erase", kStyleAlert);
    ShowStatusTexts(status);
    return;
  }

  // After the header come blocks, each an 8-byte head followed by its data. The head holds the
  // address and then the length, both little-endian, and a head that cannot be read ends the loop.
  file.Seek(loader::kHeaderSize);
  char text[64];
  for (int block = 1;; ++block) {
    uint8_t head[8];
    if (!file.Read(head, sizeof head)) break;
    unsigned long address = Le32(head);
    const unsigned long length = Le32(head + 4);
    std::snprintf(text, sizeof text, "Block %d: %6lu bytes at %06lX", block, length, address);
    DownloadLine(kDownloadFirstRow, text);
    for (unsigned long remaining = length; remaining > 0;) {
      // A block of 20 bytes at 0x1000 goes out as records of 8, 8 and 4 bytes at 0x1000, 0x1008
      // and 0x1010.
      const unsigned long n = remaining < kRecordBytes ? remaining : kRecordBytes;
      uint8_t data[kRecordBytes];
      if (!file.Read(data, n)) {
        ErrorMessage("Error reading \"%s\"", path.c_str());
        return;
      }
      std::snprintf(text, sizeof text, "Programming %06lX ", address);
      DownloadLine(kDownloadSecondRow, text);
      UpdateScreenIfDue();
      status = session.SendCommand(DataRecord(needsKey ? "W" : "Z42", address, data, n), kRecordTimeoutMs);
      if (status != 0) {
        DownloadLine(kDownloadSecondRow, "Unable to write", kStyleAlert);
        ShowStatusTexts(status);
        return;
      }
      address += kRecordBytes;
      remaining -= n;
    }
  }
  file.Close();

  UpdateScreen();
  if (!session.QueryModule(":C\r", "Downloaded firmware checksum ", 500)) return;
  // Only an all-zero checksum reply counts as success. The operator is then told to set the switch
  // back, and a key is awaited.
  if (session.Reply() == "00000000") {
    DownloadLine(kDownloadFirstRow, "VANT card programmed successfully.");
    DownloadLine(kDownloadSecondRow, "Change switch to NORMAL.  Type any key.");
    WaitKey();
  } else {
    ErrorWindow("Download verification failed.  Try again or call factory");
  }
}

}  // namespace

void DownloadFirmwareCommand() {
  Popup* popup = PopupOpen(10, 18, 13, 62, "DOWNLOAD NEW FIRMWARE TO VANT");
  DownloadLine(kDownloadFirstRow, "Is switch in LOAD position?");
  PutText("File to read:", kDownloadSecondRow, kDownloadTextCol, 0, ' ', 0);
  std::string path;
  if (!PickImage(&path)) {
    PopupClose(&popup);
    return;
  }

  // The program's link holds the port, so it is closed first. ConnectLink reopens it afterwards,
  // whether or not the download worked.
  CloseCurrentLink();
  // The list may not be filled yet, and link_port indexes into it.
  if (Setup().ports.empty()) FillPortList();
  const std::string port = PortName(Setup().record.link_port);
  SioPort* sio = nullptr;
  if (SioOpen(port.c_str(), 3, 0, &sio) != kSioOk) {
    ErrorMessage("Can't open COM port \"%s\"", port.c_str());
  } else {
    // The loader's rate is set on the port before the session takes it.
    _setuart(sio, kLoaderBaud, 8, 1, 0, 0);
    DownloadPopupView view;
    loader::RunOptions options;
    options.port = port;
    options.retries = 3;
    loader::LoaderSession session(options, view);
    session.SetStyle(UtilityStyle());
    // The session owns the port only for the download. It is handed back to sio so that SioClose
    // closes it.
    session.AdoptPort(std::move(sio->port));
    Download(session, path);
    sio->port = session.ReleasePort();
    SioClose(sio);
  }
  ConnectLink();
  PopupClose(&popup);
}
