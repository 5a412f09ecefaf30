/*
 * Turns option bits into the fixed-width texts that the screen and the printout show.
 */
#include "vantsw/config/option_texts.h"

namespace vantsw::config {

const char* YesNo(bool yes) { return yes ? "YES" : "NO "; }

const char* InputsText(std::uint16_t option1) {
  return (option1 & kOptFreezeInputs) ? "FREEZE" : "CLEAR";
}

const char* BaudText(std::uint16_t option3) {
  static const char* const kBaud[16] = {"50   ", "75   ", "110  ", "134.5", "150  ", "300  ",
                                        "600  ", "1200 ", "1800 ", "2400 ", "9600 ", "9600 ",
                                        "4800 ", "9600 ", "9600 ", "19200"};
  // Masking with the low four bits keeps any option word inside the 16 entries; the default option
  // word 3, 13, gives "9600 ".
  return kBaud[option3 & kOptBaudMask];
}

const char* ParityText(std::uint16_t option3) {
  return (option3 & kOptParityNone) ? "NONE" : "EVEN";
}

const char* ErrorCheckText(std::uint16_t option3) { return (option3 & kOptCrc) ? "CRC" : "BCC"; }

}  // namespace vantsw::config
