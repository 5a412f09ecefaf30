/*
 * Holds the setup forms' choice lists and turns the 150-byte setup record into bytes and back. One
 * field walker, VisitFields, names every field in file order and hands each one to a word callback
 * or a text callback. SerializeSetupRecord and ParseSetupRecord each supply those two callbacks,
 * and the callbacks advance a shared offset. The order of the walker's calls therefore fixes the
 * file layout by itself. BaudRateValue turns a stored baud index into a line rate, with a fallback
 * for an index that is too large.
 */
#include "vantsw/comm/setup/setup_record.h"

#include <cstring>

const char* const kConnectionTypeNames[] = {
    "NONE", "Sy/Max COM:", "Net-to-Net COM:", "Gateway COM:", "Modbus RTU", "Modbus ASCII",
    "Modbus TCP", nullptr};
// The entries are padded to five characters, so every choice has the same width.
const char* const kBaudNames[] = {"50   ", "75   ", "110  ", "134.5", "150  ", "300  ",
                                  "600  ", "1200 ", "1800 ", "2400 ", "3600 ", "4800 ",
                                  "7200 ", "9600 ", "14400", "19200", nullptr};
const char* const kDataBitsNames[] = {"7", "8", nullptr};
const char* const kStopBitsNames[] = {"1", "2", nullptr};
const char* const kParityNames[] = {"NONE", "EVEN", "ODD", nullptr};
const char* const kErrorCheckNames[] = {"BCC", "CRC", nullptr};
const char* const kYesNoNames[] = {"YES", "NO", nullptr};
const char* const kPriorityNames[] = {"Non-Priority", "Priority", nullptr};
const char* const kRegisterSetNames[] = {"4x", "3x", nullptr};

namespace {

// These are parallel to kBaudNames, index for index; the default index 13 gives 9600.
constexpr int kBaudRates[] = {50,   75,   110,  135,  150,  300,   600,  1200,
                              1800, 2400, 3600, 4800, 7200, 9600, 14400, 19200};

// Walks the record in file order, so that reading and writing cannot
// disagree about an offset.
template <typename Word, typename Bytes>
void VisitFields(SetupRecord& r, Word word, Bytes bytes) {
  word(r.connection_type);
  word(r.link_port);
  word(r.reserved4);
  word(r.baud);
  word(r.data_bits);
  word(r.stop_bits);
  word(r.parity);
  word(r.error_check);
  // The count word and the eight drops take 18 bytes, from offset 16 up to 34.
  for (uint16_t& w : r.route) word(w);
  word(r.reserved34);
  word(r.reserved36);
  word(r.term_port);
  word(r.term_baud);
  word(r.term_data_bits);
  word(r.term_stop_bits);
  word(r.term_parity);
  // All 42 bytes are copied, including anything after the terminating NUL. Because of that, a
  // record read and written again comes back byte for byte.
  bytes(r.editor, sizeof r.editor);
  word(r.rv_priority);
  word(r.rv_status_registers);
  word(r.rv_screen_size);
  word(r.rv_start_register);
  word(r.rv_identify);
  word(r.trap_errors);
  word(r.timeout);
  word(r.tcp_port);
  // The sizes add up to 150: 24 words, one of them in route[9], plus 8 more words, plus two
  // 42-byte areas.
  bytes(r.host, sizeof r.host);
  word(r.register_set);
}

}  // namespace

SetupRecord DefaultSetupRecord() { return SetupRecord{}; }

void SerializeSetupRecord(const SetupRecord& record, uint8_t out[kSetupRecordSize]) {
  // VisitFields takes a non-const reference, so it walks a copy here and the caller's const record
  // is left untouched.
  SetupRecord copy = record;
  size_t at = 0;
  VisitFields(
      copy,
      [&](uint16_t& w) {
        // The low byte goes first, so tcp_port 502 (0x01F6) is stored as F6 01.
        out[at++] = static_cast<uint8_t>(w & 0xFF);
        out[at++] = static_cast<uint8_t>(w >> 8);
      },
      [&](char* text, size_t n) {
        std::memcpy(out + at, text, n);
        at += n;
      });
}

SetupRecord ParseSetupRecord(const uint8_t in[kSetupRecordSize]) {
  SetupRecord r;
  size_t at = 0;
  VisitFields(
      r,
      [&](uint16_t& w) {
        // This rebuilds each word from two bytes, low byte first. It is the exact mirror of the
        // writer, so any 150 bytes survive a parse followed by a serialize.
        w = static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
        at += 2;
      },
      [&](char* text, size_t n) {
        std::memcpy(text, in + at, n);
        at += n;
      });
  return r;
}

int BaudRateValue(uint16_t index) {
  constexpr size_t n = sizeof kBaudRates / sizeof kBaudRates[0];
  // An index of 16 or more, found only in a damaged file, falls back to 9600.
  return index < n ? kBaudRates[index] : 9600;
}
