// The setup record: how this computer reaches the module, and how the
// terminal emulator and the register viewer are set up. Kept in the setup
// file as 150 bytes of little-endian 16-bit words and two text areas.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kSetupRecordSize = 150;
inline constexpr const char* kSetupFileName = "VANTSW.STP";

// Connection types.
enum : uint16_t {
  kConnNone = 0,
  kConnSyMax = 1,
  kConnNetToNet = 2,
  kConnGateway = 3,
  kConnModbusRtu = 4,
  kConnModbusAscii = 5,
  kConnModbusTcp = 6,
};
inline constexpr int kConnectionTypeCount = 7;

struct SetupRecord {
  uint16_t connection_type = kConnSyMax;  // offset 0
  uint16_t link_port = 0;                 // 2: index into the serial port list
  uint16_t reserved4 = 0;                 // 4: kept; a change reopens the link
  uint16_t baud = 13;                     // 6: index into kBaudNames (9600)
  uint16_t data_bits = 1;                 // 8: 0 "7", 1 "8"
  uint16_t stop_bits = 0;                 // 10: 0 "1", 1 "2"
  uint16_t parity = 1;                    // 12: 0 NONE, 1 EVEN, 2 ODD
  uint16_t error_check = 0;               // 14: 0 BCC, 1 CRC
  // 16: route count, then 8 drops at 18 (a number list). Drop 0 is also
  // the Modbus drop and the Modbus TCP index.
  uint16_t route[9] = {};
  uint16_t reserved34 = 0;                // 34
  uint16_t reserved36 = 0;                // 36
  uint16_t term_port = 0;                 // 38
  uint16_t term_baud = 13;                // 40
  uint16_t term_data_bits = 1;            // 42
  uint16_t term_stop_bits = 0;            // 44
  uint16_t term_parity = 0;               // 46
  char editor[42] = "EDIT.COM";           // 48: kept as stored, all 42 bytes
  uint16_t rv_priority = 0;               // 90: 0 Non-Priority, 1 Priority
  uint16_t rv_status_registers = 0;       // 92: 0 YES, 1 NO
  uint16_t rv_screen_size = 20;           // 94: 1..20
  uint16_t rv_start_register = 1;         // 96
  uint16_t rv_identify = 0;               // 98: 0 YES, 1 NO
  uint16_t trap_errors = 0;               // 100: 0 YES, 1 NO
  uint16_t timeout = 500;                 // 102: reply timeout in ~10 ms steps
  uint16_t tcp_port = 502;                // 104
  char host[42] = {};                     // 106: NUL-terminated, all 42 bytes kept
  uint16_t register_set = 0;              // 148: 0 "4x", 1 "3x"

  bool operator==(const SetupRecord&) const = default;
};

// The built-in defaults, used whenever the setup file cannot be read.
SetupRecord DefaultSetupRecord();

// Exactly the file's bytes; any 150 bytes make a record and come back
// unchanged.
void SerializeSetupRecord(const SetupRecord& record, uint8_t out[kSetupRecordSize]);
SetupRecord ParseSetupRecord(const uint8_t in[kSetupRecordSize]);

// Choice lists of the setup forms (null-ended).
extern const char* const kConnectionTypeNames[];
extern const char* const kBaudNames[];
extern const char* const kDataBitsNames[];
extern const char* const kStopBitsNames[];
extern const char* const kParityNames[];
extern const char* const kErrorCheckNames[];
extern const char* const kYesNoNames[];
extern const char* const kPriorityNames[];
extern const char* const kRegisterSetNames[];

// The line rate of a baud-rate index; an index beyond the list (a damaged
// file) gives 9600 rather than whatever lies past the table.
int BaudRateValue(uint16_t index);
