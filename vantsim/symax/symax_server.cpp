/*
 * Turns each good Sy/Max frame into its reply. Handle checks the route, decodes the opcode's fixed
 * byte layout, converts byte addresses to register numbers and reads or writes the register image.
 * Replies go back along the request's route reversed pair by pair. Every path returns a frame:
 * malformed messages, unknown opcodes and register errors get an error reply rather than silence.
 * Each request is logged as one line when a log is attached.
 */
#include "vantsim/symax/symax_server.h"

#include <cctype>

namespace vantsim::symax {

namespace {

// Gives the value of one ASCII hexadecimal digit in either case, or -1 for any other byte, which
// DescribeRoute treats as an unreadable route.
int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Big-endian: bytes 0x04 0x01 at `at` give 1025. PutWord writes the same order, high byte first.
int Word(const std::vector<std::uint8_t>& d, std::size_t at) { return d[at] << 8 | d[at + 1]; }

void PutWord(std::vector<std::uint8_t>& d, int value) {
  d.push_back(static_cast<std::uint8_t>(value >> 8));
  d.push_back(static_cast<std::uint8_t>(value));
}

// The way back: the same drops in reverse order, each pair kept as it came
// (a net-to-net marker stays on its drop).
std::vector<std::uint8_t> ReverseRoute(const std::vector<std::uint8_t>& route) {
  // Walks the pairs from the end, so characters '1','0','0','5' come back as '0','5','1','0'.
  // Handle calls it only after DescribeRoute has accepted an even length.
  std::vector<std::uint8_t> back;
  for (std::size_t i = route.size(); i >= 2; i -= 2) {
    back.push_back(route[i - 2]);
    back.push_back(route[i - 1]);
  }
  return back;
}

// A byte address must name a whole register: (register - 1) * 2.
bool AddressToRegister(int address, int* reg) {
  // Address 0 gives register 1 and address 6 gives register 4. An odd address fails and leaves reg
  // untouched.
  if (address & 1) return false;
  *reg = address / 2 + 1;
  return true;
}

std::string Line(const char* kind, int first, int count, const std::string& route, int error) {
  std::string line = std::string(kind) + " " + std::to_string(first) + " " + std::to_string(count);
  if (!route.empty()) line += " via " + route;
  if (error) line += " ERROR " + std::to_string(error);
  return line;
}

}  // namespace

std::optional<std::string> DescribeRoute(const std::vector<std::uint8_t>& route) {
  if (route.size() % 2) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < route.size(); i += 2) {
    // Bit 7 is masked only on the first character of a pair and shown as a trailing star:
    // characters 0xB1 '2' give "18*". An empty route gives an empty text, which is accepted.
    const int hi = HexDigit(route[i] & 0x7F);
    const int lo = HexDigit(route[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    if (i) text += ',';
    text += std::to_string(hi * 16 + lo);
    if (route[i] & 0x80) text += '*';
  }
  return text;
}

std::optional<Frame> SymaxServer::Handle(const Frame& request) {
  const auto& d = request.data;
  Frame reply;
  const std::optional<std::string> route = DescribeRoute(request.route);
  // The second data byte is echoed in every reply, error replies included, and is 0 when the
  // message is shorter.
  const std::uint8_t t = d.size() > 1 ? d[1] : 0;
  auto error_reply = [&](int code) {
    reply.data = {kOpErrorReply, t, static_cast<std::uint8_t>(code)};
    return reply;
  };
  auto log = [&](const char* kind, int first, int count, int error) {
    if (log_) log_->Request(Line(kind, first, count, route.value_or(""), error));
  };

  if (!route) {
    if (log_) log_->Event("request with an unreadable route");
    return error_reply(kErrIllegalRoute);  // and an empty route back
  }
  reply.route = ReverseRoute(request.route);
  if (d.empty()) return error_reply(kErrMalformed);

  switch (d[0]) {
    case kOpReadShort:
    case kOpReadExtended: {
      const bool ext = d[0] == kOpReadExtended;
      if (d.size() != (ext ? 9u : 6u)) return error_reply(kErrMalformed);
      const int address = Word(d, ext ? 5 : 2);
      // The byte counts one less than the registers wanted, so 0 asks for one and 255 for 256.
      const int count = d[ext ? 8 : 5] + 1;
      int first = 0;
      std::vector<std::uint16_t> values;
      const int err = AddressToRegister(address, &first)
                          ? image_.ReadHolding(first, count, &values)
                          : kRegIllegalAddress;
      // An odd address leaves first at 0, so the log shows the rounded-down register instead.
      log("READ", first ? first : address / 2 + 1, count, err);
      if (ext) {
        // Status at byte 4, the address echoed at 5 and 6, values from 7.
        reply.data = {kOpReadReplyExtended, t, 0, 0, static_cast<std::uint8_t>(err)};
        PutWord(reply.data, address);
      } else {
        if (err) return error_reply(err);
        reply.data = {kOpReadReply, t};
        PutWord(reply.data, address);
      }
      if (!err)
        for (auto v : values) PutWord(reply.data, v);
      return reply;
    }
    case kOpWriteShort:
    case kOpWriteExtended: {
      const bool ext = d[0] == kOpWriteExtended;
      // Short: opcode, t, address, values, FF FF. The FF FF is found by the
      // length, so a value of 0xFFFF is still a value.
      const std::size_t head = ext ? 5 : 4;
      const std::size_t tail = ext ? 0 : 2;
      // Short example: 02 t 00 00 00 05 FF FF is 8 bytes, and head 4 plus tail 2 leaves one value,
      // 5, for register 1. At least one value is needed, the values must fill whole words, and the
      // extended form needs a zero third byte.
      if (d.size() < head + tail + 2 || (d.size() - head - tail) % 2 ||
          (!ext && (d[d.size() - 2] != 0xFF || d[d.size() - 1] != 0xFF)) ||
          (ext && d[2] != 0))
        return error_reply(kErrMalformed);
      const int address = Word(d, ext ? 3 : 2);
      std::vector<std::uint16_t> values;
      for (std::size_t i = head; i + tail < d.size(); i += 2)
        values.push_back(static_cast<std::uint16_t>(Word(d, i)));
      int first = 0;
      const int err = AddressToRegister(address, &first) ? image_.WriteHolding(first, values)
                                                         : kRegIllegalAddress;
      log("WRITE", first ? first : address / 2 + 1, static_cast<int>(values.size()), err);
      // The extended form always answers with its status byte, even on error, while the short form
      // turns an error into an error reply.
      if (ext) {
        reply.data = {kOpWriteReplyExtended, t, 0, 0, static_cast<std::uint8_t>(err)};
        return reply;
      }
      if (err) return error_reply(err);
      reply.data = {kOpWriteReply, t};
      return reply;
    }
    case kOpTunnel: {
      // A Modbus "read input registers" (slave 0, function 4) inside a Sy/Max
      // message; the reply carries the Modbus reply after four bytes.
      if (d.size() != 9 || d[1] != 0xBA || d[2] != 0xD5 || d[4] != 0x04)
        return error_reply(kErrMalformed);
      // The Modbus start is zero-based, hence the +1. A count outside 1 to 125 is refused before
      // the image is asked and becomes exception 3. Any other image error becomes 2.
      const int first = Word(d, 5) + 1;
      const int count = Word(d, 7);
      std::vector<std::uint16_t> values;
      const int err = count < 1 || count > 125 ? kRegCountTooLarge
                                                : image_.ReadInput(first, count, &values);
      log("READIN", first, count, err);
      reply.data = {kOpWriteReplyExtended, 0xBA, 0xD5, 0x00};
      if (err) {
        // Modbus exception form: function with bit 7, then the code.
        reply.data.push_back(0x84);
        reply.data.push_back(err == kRegCountTooLarge ? 3 : 2);
        return reply;
      }
      reply.data.push_back(0x04);
      reply.data.push_back(static_cast<std::uint8_t>(2 * count));
      for (auto v : values) PutWord(reply.data, v);
      return reply;
    }
    default:
      if (log_) log_->Event("unknown opcode " + std::to_string(d[0]));
      return error_reply(kErrIllegalOpcode);
  }
}

}  // namespace vantsim::symax
