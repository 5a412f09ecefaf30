// Playing an XSVF stream to the CPLD through the loader: each instruction
// is read from the file and sent whole, as hexadecimal text, in one ":Y"
// frame, and the module answers each frame with a status reply.
#pragma once

#include <cstdint>
#include <string>

#include "common/loader/image_file.h"
#include "common/loader/loader_session.h"

namespace loader {

// The frame buffer holds 512 characters with the terminating zero, so one
// instruction (opcode and operands) carries at most 254 bytes.
inline constexpr size_t kFrameChars = 512;
inline constexpr size_t kMaxInstructionBytes = (kFrameChars - 1 - 2) / 2;

// Name of an opcode for the verbose log ("XSDRTDO", "Reserved5", ...).
std::string XsvfOpcodeName(int opcode);

// How many operand bytes follow an opcode, given the current SDR length in
// bytes. -1 for an opcode the player does not support; XSIR and XCOMMENT
// have variable operands and are handled by the player itself.
int XsvfOperandBytes(int opcode, int sdr_bytes);

struct XsvfPlayer {
  int sdr_bytes = 0;  // set by XSDRSIZE: (bits + 7) / 8
  bool done = false;
};

// Walks a whole XSVF stream (the file's body) as the player would read it,
// without sending anything, and finds the first instruction the player
// would refuse: an unsupported opcode, an instruction over the frame limit,
// or the stream ending inside an instruction or before XCOMPLETE. True when
// the stream plays to XCOMPLETE; otherwise false with *why naming the
// instruction (counted from 1 as the player counts them, comments
// included) and the reason. Bytes after XCOMPLETE are not looked at.
bool CheckXsvfStream(const uint8_t* data, size_t size, std::string* why);

// SendXsvfInstruction: reads, sends and checks one instruction. Sets
// player->done when the stream completed or failed; on a failure the error
// box has been shown and the port and file are closed.
void SendXsvfInstruction(LoaderSession& session, ImageFile& file,
                         XsvfPlayer* player);

}  // namespace loader
