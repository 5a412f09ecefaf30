/*
 * Plays an XSVF stream to the CPLD through the loader. UpdateCpld first reads the whole body after
 * the header and walks it with CheckXsvfStream, so a bad stream is refused before anything is
 * sent. It then checks the module type and usercode, and calls SendXsvfInstruction in a loop until
 * XsvfPlayer::done is set. Each call reads one instruction, turns it into a ":Y" frame of
 * hexadecimal text and sends it. The SDR length set by XSDRSIZE is held in XsvfPlayer::sdr_bytes
 * and sizes the operands of later instructions.
 */
#include "common/loader/xsvf.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace loader {

namespace {

// Only the opcodes the player handles are listed. The other names in kNames fall to the default
// case of XsvfOperandBytes and are refused as unsupported.
enum Opcode {
  XCOMPLETE = 0x00, XTDOMASK = 0x01, XSIR = 0x02, XSDR = 0x03,
  XRUNTEST = 0x04, XREPEAT = 0x07, XSDRSIZE = 0x08, XSDRTDO = 0x09,
  XSDRB = 0x0C, XSDRC = 0x0D, XSDRE = 0x0E, XSDRTDOB = 0x0F,
  XSDRTDOC = 0x10, XSDRTDOE = 0x11, XSTATE = 0x12, XENDIR = 0x13,
  XENDDR = 0x14, XCOMMENT = 0x16,
};

// A failed instruction ends the update: the box, OK shown, port and file
// closed.
void Fail(LoaderSession& session, ImageFile& file, XsvfPlayer* player,
          const std::string& message) {
  // The message goes through "%s", so a '%' inside it is printed as it is rather than read as a
  // format.
  session.Error("%s", message.c_str());
  // Setting done ends the send loop in UpdateCpld.
  player->done = true;
  session.View().ShowButtons(RunButtons::OkOnly);
  session.ClosePort();
  file.Close();
}

void EndOfFile(LoaderSession& session, ImageFile& file, XsvfPlayer* player) {
  Fail(session, file, player, "Unexpected end of file!  Load failed\n");
}

}  // namespace

std::string XsvfOpcodeName(int opcode) {
  static const char* const kNames[] = {
      "XCOMPLETE", "XTDOMASK",  "XSIR",         "XSDR",     "XRUNTEST",
      "Reserved5", "Reserved6", "XREPEAT",      "XSDRSIZE", "XSDRTDO",
      "XSETSDRMASKS", "XSDRINC", "XSDRB",       "XSDRC",    "XSDRE",
      "XSDRTDOB",  "XSDRTDOC",  "XSDRTDOE",     "XSTATE",   "XENDIR",
      "XENDDR",    "XSIR2",     "XCOMMENT",     "XWAIT"};
  // Opcodes 0 to 23 index the table, so 0x09 gives "XSDRTDO". Anything else is named by its low
  // byte in hex, so 0x20 gives "Opcode20".
  if (opcode >= 0 && opcode < static_cast<int>(std::size(kNames)))
    return kNames[opcode];
  char text[24];
  std::snprintf(text, sizeof text, "Opcode%02X", opcode & 0xFF);
  return text;
}

// Lengths follow from the SDR length in bytes. The XSDRTDO family carries both the data to shift
// in and the expected data, so with sdr_bytes 3 an XSDRTDO has 6 operand bytes.
int XsvfOperandBytes(int opcode, int sdr_bytes) {
  switch (opcode) {
    case XCOMPLETE: return 0;
    case XTDOMASK: case XSDR: case XSDRB: case XSDRC: case XSDRE:
      return sdr_bytes;
    case XRUNTEST: case XSDRSIZE: return 4;
    case XREPEAT: case XSTATE: case XENDIR: case XENDDR: return 1;
    case XSDRTDO: case XSDRTDOB: case XSDRTDOC: case XSDRTDOE:
      return 2 * sdr_bytes;
    default: return -1;  // XSIR and XCOMMENT vary; the rest is unsupported
  }
}

// This mirrors the player's reading rules on a buffer, with at as the read position and sdr_bytes
// standing in for XsvfPlayer::sdr_bytes.
bool CheckXsvfStream(const uint8_t* data, size_t size, std::string* why) {
  size_t at = 0;
  unsigned long long sdr_bytes = 0;
  char text[200];
  // Comments are counted as well, matching the "Sending message" counter in UpdateCpld, so both
  // name the same instruction.
  for (long count = 1;; ++count) {
    auto refuse = [&](const std::string& reason) {
      std::snprintf(text, sizeof text, "Instruction %ld: ", count);
      *why = text + reason;
      return false;
    };
    auto end_of_file = [&] {
      return refuse("Unexpected end of file!  Load failed\n");
    };
    if (at >= size) return end_of_file();
    const uint8_t opcode = data[at++];
    if (opcode == XCOMPLETE) return true;
    if (opcode == XCOMMENT) {
      // A comment runs to its first zero byte; with no zero before the end, the stream is cut
      // short.
      const void* zero =
          at < size ? std::memchr(data + at, 0, size - at) : nullptr;
      if (!zero) return end_of_file();
      at = static_cast<const uint8_t*>(zero) - data + 1;
      continue;
    }
    unsigned long long operand_bytes;
    if (opcode == XSIR) {
      if (at >= size) return end_of_file();
      // An XSIR instruction is its bit-count byte plus the IR bytes, so 10 bits give 1 + 2 = 3
      // operand bytes.
      operand_bytes = 1 + (data[at] + 7) / 8;
    } else if (opcode == XSDRSIZE) {
      operand_bytes = 4;
    } else {
      // Asking for the length with SDR lengths 0 and 1 splits it into a fixed part and a
      // per-SDR-byte factor. For XSDRTDO that is 0 and 2, so sdr_bytes 100 gives 200.
      const long fixed = XsvfOperandBytes(opcode, 0);
      if (fixed < 0) {
        std::snprintf(text, sizeof text,
                      "Unsupported opcode 0x%02X\nFailed upload.\n", opcode);
        return refuse(text);
      }
      // 0, 1 or 2 times the SDR length, which may exceed what an int holds.
      const long per_sdr_byte = XsvfOperandBytes(opcode, 1) - fixed;
      operand_bytes = fixed + per_sdr_byte * sdr_bytes;
    }
    // kMaxInstructionBytes works out to (512 - 3) / 2 = 254. An XSDRTDO with sdr_bytes 127 needs 1
    // + 254 = 255 bytes and is refused, while 126 passes.
    if (1 + operand_bytes > kMaxInstructionBytes) {
      std::snprintf(text, sizeof text,
                    "%s instruction of %llu bytes does not fit one frame "
                    "(at most %zu bytes).\nFailed upload.\n",
                    XsvfOpcodeName(opcode).c_str(), 1 + operand_bytes,
                    kMaxInstructionBytes);
      return refuse(text);
    }
    // The frame limit is checked first, so an oversized instruction is reported as such even at
    // the end of the data. Here at is at most size, so the subtraction cannot wrap.
    if (size - at < operand_bytes) return end_of_file();
    if (opcode == XSDRSIZE) {
      const uint8_t* be = data + at;
      // The bit count is big-endian, so 00 00 00 0D (13 bits) gives sdr_bytes 2.
      const unsigned long long bits =
          (static_cast<unsigned long long>(be[0]) << 24) | (be[1] << 16) |
          (be[2] << 8) | be[3];
      sdr_bytes = (bits + 7) / 8;
    }
    at += operand_bytes;
  }
}

void SendXsvfInstruction(LoaderSession& session, ImageFile& file,
                         XsvfPlayer* player) {
  // Each frame is ":Y" followed by two hex digits per byte, the opcode first.
  std::string frame = ":Y";
  session.Trace("Command ");
  uint8_t opcode;
  if (!file.Read(&opcode, 1)) return EndOfFile(session, file, player);
  session.Trace("%s:", XsvfOpcodeName(opcode).c_str());

  // Operand bytes are traced as they are read; the opcode shows by name.
  auto append = [&frame, &session](uint8_t b, bool trace = true) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    frame += hex;
    if (trace) session.Trace("%02X ", b);
  };
  // Reads count operand bytes into the frame; false at the end of the file.
  auto operands = [&](long count) {
    for (long i = 0; i < count; ++i) {
      uint8_t b;
      if (!file.Read(&b, 1)) return false;
      append(b);
    }
    return true;
  };
  // One instruction must fit one frame; a longer one is refused before any
  // of it is read or sent.
  auto too_long = [&](long operand_bytes) {
    if (1 + operand_bytes <= static_cast<long>(kMaxInstructionBytes))
      return false;
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s instruction of %ld bytes does not fit one frame "
                  "(at most %zu bytes).\nFailed upload.\n",
                  XsvfOpcodeName(opcode).c_str(), 1 + operand_bytes,
                  kMaxInstructionBytes);
    Fail(session, file, player, text);
    return true;
  };

  // XCOMPLETE sends no frame. The port and file stay open here, and UpdateCpld closes them when it
  // returns.
  if (opcode == XCOMPLETE) {
    session.Log("Xilinx update completed.");
    session.View().CpldCompleted();
    player->done = true;
    session.View().ShowButtons(RunButtons::OkOnly);
    return;
  }
  // Comment text is read up to its zero byte and only traced; it is never sent, so it needs no
  // frame room.
  if (opcode == XCOMMENT) {
    std::string text;
    for (;;) {
      char c;
      if (!file.Read(&c, 1)) return EndOfFile(session, file, player);
      if (c == '\0') break;
      if (text.size() < 1000) text.push_back(c);  // the log line's room
    }
    session.Trace("\n%s\n", text.c_str());
    return;
  }

  // The opcode joins the frame only for instructions that are sent, and it is not traced again
  // because its name was.
  append(opcode, false);
  if (opcode == XSIR) {
    uint8_t bits;
    if (!file.Read(&bits, 1)) return EndOfFile(session, file, player);
    long count = (bits + 7) / 8;
    // The bit-count byte is sent too, so the frame holds 1 + count operand bytes.
    if (too_long(1 + count)) return;
    append(bits);
    if (!operands(count)) return EndOfFile(session, file, player);
  } else if (opcode == XSDRSIZE) {
    uint8_t be[4];
    for (uint8_t& b : be) {
      if (!file.Read(&b, 1)) return EndOfFile(session, file, player);
      append(b);
    }
    unsigned long long bits = (static_cast<unsigned long long>(be[0]) << 24) |
                              (be[1] << 16) | (be[2] << 8) | be[3];
    // Larger lengths are kept as they are and refused when an instruction
    // would need them.
    player->sdr_bytes = static_cast<int>((bits + 7) / 8);
  } else {
    // The length uses the SDR length from the last XSDRSIZE. Before any XSDRSIZE it is 0, so an
    // XSDR then carries no operand bytes.
    long need = XsvfOperandBytes(opcode, player->sdr_bytes);
    if (need < 0) {
      char text[64];
      std::snprintf(text, sizeof text,
                    "Unsupported opcode 0x%02X\nFailed upload.\n", opcode);
      Fail(session, file, player, text);
      return;
    }
    if (too_long(need)) return;
    if (!operands(need)) return EndOfFile(session, file, player);
  }

  // A status of 0 leaves the player running. kNoReply and any other status end the update with an
  // error box.
  int status = session.SendCommand(frame, 10000);
  if (status == 0) return;
  if (status == kNoReply) {
    Fail(session, file, player,
         "Device failed to respond\r\nYou may need to update your boot code.");
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "Error! Device returned error 0x%02X",
                  status);
    Fail(session, file, player, text);
  }
}

int UpdateCpld(LoaderSession& session, ImageFile& file) {
  // The destructor closes the port and file on every return below, including the early refusals.
  struct End {
    LoaderSession& s;
    ImageFile& f;
    ~End() {
      s.ClosePort();
      f.Close();
    }
  } end{session, file};
  const ImageHeader& header = file.Header();
  const long size = file.Size();

  // The whole stream is checked before the loader is looked for: a stream
  // the player would stop in the middle of must not leave the CPLD half
  // programmed when it could have been refused whole.
  {
    // A file no longer than the header gives an empty body, which the check refuses as ending
    // before XCOMPLETE.
    std::vector<uint8_t> body(size > kHeaderSize ? size - kHeaderSize : 0);
    std::string why;
    if (!file.Seek(kHeaderSize) ||
        (!body.empty() && !file.Read(body.data(), body.size()))) {
      session.Error("Error reading \"%s\"", file.Path().c_str());
      return 0;
    }
    if (!CheckXsvfStream(body.data(), body.size(), &why)) {
      session.Error("%s", why.c_str());
      session.Log("The stream was refused before anything was sent; the "
                  "CPLD is left as it was.");
      session.View().ShowButtons(RunButtons::OkOnly);
      return 0;
    }
  }

  // A loader that is not found ends the update here, returning 0.
  if (!session.FindLoader(false)) return 0;
  bool go_on = true;
  session.QueryModule(":N\r", "Connected module is type ", 500);
  // The reply must equal the header's module type exactly; on a mismatch, go_on stays false and
  // nothing is played.
  if (session.Reply() != header.module_type) {
    session.Error("This file is for module type %s and is not compatible "
                  "with this module.\n", header.module_type.c_str());
    go_on = false;
  }
  if (go_on) {
    char command[16];
    // The index is one byte on the wire, also when it is negative.
    std::snprintf(command, sizeof command, ":U%02X\r",
                  header.usercode_index & 0xFF);
    session.QueryModule(command, "Current Usercode is ", 500);
    // When the first four characters of the reported usercode match the file's, the user is asked
    // whether to go on, and a refusal stops the update.
    if (std::strncmp(session.Reply().c_str(), header.usercode.c_str(), 4) ==
            0 &&
        !session.View().AskCpldWarning(header.usercode))
      go_on = false;
  }
  if (go_on) {
    // The line rate is raised only when "Slow Download" is off and the session is not already
    // fast.
    if (!session.Options().slow && !session.Fast()) session.GoFast();
    XsvfPlayer player;
    // The check read the body, so the file is set back to the first instruction.
    file.Seek(kHeaderSize);
    // Cancellation is checked before each instruction, so an instruction already sent is never cut
    // off halfway.
    for (int count = 1; !player.done; ++count) {
      if (session.Cancelled()) {
        session.Log("Cancelled; the CPLD may be partly configured.");
        break;
      }
      session.LogReplace("Sending message %6d\r", count);
      SendXsvfInstruction(session, file, &player);
      // After a Fail the file is closed, so the last percentage stays. Otherwise it is Tell * 100
      // / size, so 512 of 1024 bytes shows 50.
      if (file.IsOpen() && size > 0)
        session.View().SetProgress(static_cast<int>(file.Tell() * 100 / size));
    }
  }
  // OK replaces Cancel on every path that reaches the end.
  session.View().ShowButtons(RunButtons::OkOnly);
  return 0;
}

}  // namespace loader
