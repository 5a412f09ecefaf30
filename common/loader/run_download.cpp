#include <cstdio>
#include <string>

#include "common/loader/run.h"

namespace loader {

namespace {

constexpr int kRecordTimeoutMs = 10000;

// Closes the port and the file on every way out of a run.
struct RunEnd {
  LoaderSession& session;
  ImageFile& file;
  ~RunEnd() {
    session.ClosePort();
    file.Close();
  }
};

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void LogStatusTexts(LoaderSession& session, int status) {
  for (const std::string& text : StatusTexts(status))
    session.Log("%s", text.c_str());
}

// Cancel is looked at before every command that changes the module, so a
// Cancel pressed before the erase leaves the flash as it was, also when no
// question stands between the revision query and the erase (prompts off).
bool CancelledBeforeErase(LoaderSession& session) {
  if (!session.Cancelled()) return false;
  session.Log("Cancelled before the erase; the module is left as it was.");
  return true;
}

void LogCancelledAfterErase(LoaderSession& session) {
  session.Log("Cancelled; the module is erased and only partly programmed.");
}

}  // namespace

bool ConfirmRevision(LoaderSession& session, const ImageHeader& header,
                     const std::string& reply) {
  std::string file_text = header.revision, module_text = reply;
  uint32_t newer = DateToLong(&file_text);
  session.Trace("DateToLong converted '%s' to %X", file_text.c_str(), newer);
  uint32_t current = DateToLong(&module_text);
  session.Trace("DateToLong converted '%s' to %X", module_text.c_str(),
                current);
  if (session.Cancelled()) return false;
  if (!session.Options().prompts) return true;
  CommitCase c = current > newer    ? CommitCase::Older
                 : current == newer ? CommitCase::Identical
                                    : CommitCase::Update;
  return session.View().AskCommit(c);
}

int RunDownload(LoaderSession& session, ImageFile& file) {
  RunEnd end{session, file};
  const ImageHeader& header = file.Header();
  const std::string& path = file.Path();

  KeyCheck key = ImageNeedsKey(file);
  const bool needs_key = key == KeyCheck::NeedsKey;
  if (key == KeyCheck::NoEmbedded)
    session.Log("\"%s\" holds no embedded revision; sending it as a plain "
                "image.", path.c_str());
  // Walk the blocks before anything is erased: a file that cannot be sent
  // whole must not leave the module blank.
  int blocks = 0;
  std::string damage;
  if (!CheckImageBlocks(file, &blocks, &damage)) {
    session.Error("%s", damage.c_str());
    return 0;
  }

  if (!session.FindLoader(false)) return 0;
  session.Log("Connected module is type %s", session.Reply().c_str());
  if (!CheckModuleType(header, session.Reply())) {
    session.Error("This file is for module type %s and is not compatible "
                  "with this module.", header.module_type.c_str());
    return 0;
  }
  if (!session.QueryModule(":R\r", "Current firmware revision ", 500)) {
    CancelledBeforeErase(session);
    return 0;
  }
  const std::string module_revision = session.Reply();
  session.Log("New file firmware revision \"%s\"", header.revision.c_str());
  if (CancelledBeforeErase(session)) return 0;
  if (needs_key) {
    int status = session.SendCommand(":K0\r", 1000);
    if (status != 0 && CancelledBeforeErase(session)) return 0;
    if (status != 0) {
      session.Error("Unable to set key, Status = %d", status);
      return 0;
    }
  }
  if (!ConfirmRevision(session, header, module_revision)) {
    CancelledBeforeErase(session);
    return 0;
  }
  if (CancelledBeforeErase(session)) return 0;

  session.Log("Erasing...");
  int status = session.SendCommand(":E\r", 10000);
  if (status != 0 && session.Cancelled()) {
    // The erase went out but Cancel ended its retries: its outcome is
    // unknown, so the log must not promise an untouched module.
    session.Log("Cancelled during the erase; the module may be erased.");
    return 0;
  }
  if (status != 0) {
    session.Error("  Unable to erase, Status = %d", status);
    LogStatusTexts(session, status);
    return 0;
  }
  session.Log("Succeeded.");

  if (!needs_key && !session.Fast() && !session.Options().slow) {
    session.Log("Attempting to go fast...");
    session.GoFast();
    if (!session.QueryModule(":N\r", nullptr, 500)) {
      if (session.Cancelled()) {
        LogCancelledAfterErase(session);
        return 0;
      }
      session.Error("Unable to talk now");
      return 0;
    }
  }

  // Programming.
  bool first_record = true, x_allowed = true;
  file.Seek(kHeaderSize);
  for (int block = 1; !session.Cancelled(); ++block) {
    uint8_t head[8];
    if (!file.Read(head, sizeof head)) break;
    unsigned long address = Le32(head);
    const unsigned long length = Le32(head + 4);
    session.Log("\r\nBlock %d: %6lu bytes at %06lX", block, length, address);
    unsigned long remaining = length, done = 0;
    while (remaining > 0 && !session.Cancelled()) {
      const bool large = first_record || session.Fast();
      const unsigned long n =
          large && remaining >= 128 ? 128 : remaining < 8 ? remaining : 8;
      const long data_at = file.Tell();
      uint8_t data[128];
      if (!file.Read(data, n)) {
        session.Error("Error reading \"%s\"", path.c_str());
        return 0;
      }
      unsigned percent =
          n == remaining ? 100 : static_cast<unsigned>(done * 100 / length);
      session.View().SetProgress(static_cast<int>(percent));
      session.LogReplace("Write: %06lX %3u%% done", address, percent);

      const char* letters = needs_key                 ? "W"
                            : large && n > 8 && x_allowed ? "X"
                            : large && n > 8              ? "F"
                                                          : "Z42";
      char head_text[16];
      std::snprintf(head_text, sizeof head_text, ":%s%06lX", letters,
                    address & 0xFFFFFF);
      std::string record = head_text;
      for (unsigned long i = 0; i < n; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", data[i]);
        record += hex;
      }
      record += '\r';

      status = session.SendCommand(record, kRecordTimeoutMs);
      if (status != 0 && session.Cancelled()) break;  // retries stopped
      if (status != 0) {
        if (first_record) {
          // The loader may not know large "X" records: send the same data
          // again, as "F" records when fast, else as small ones.
          first_record = false;
          x_allowed = false;
          file.Seek(data_at);
          session.Log("Attempting to roll back to 'F' command");
          continue;
        }
        session.Error("\n\rUnable to write, Status = %d", status);
        LogStatusTexts(session, status);
        return 0;
      }
      if (first_record) {
        first_record = false;
        session.SetFast(true);
      }
      address += n;
      remaining -= n;
      done += n;
    }
  }
  file.Close();
  if (session.Cancelled()) {
    LogCancelledAfterErase(session);
    return 0;
  }

  if (!session.QueryModule(":C\r", "Downloaded firmware checksum ", 2000))
    return 0;
  if (session.Reply() != "00000000") {
    session.Error("Download verification failed.  Try again or call factory "
                  "for assistance.");
    return 0;
  }
  session.Log("Module programmed successfully.  Change switch to NORMAL.");
  session.SendCommand(":D444F4E45\r", 0);
  session.View().ShowButtons(RunButtons::OkOnly);
  // The loader need not answer quit; a missing answer after a verified
  // download is no error, so no box is shown for it.
  if (session.QueryModule(":Q\r", nullptr, 2000))
    session.Log("%s \"%s\"", "Sending quit command.", session.Reply().c_str());
  session.ClosePort();
  return 1;
}

}  // namespace loader
