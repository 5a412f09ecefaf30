/*
 * Turns operand text into register numbers, counts, values, intervals and round counts, and checks
 * every bound before anything is sent. Decimal reading goes through Decimal, which fails as soon
 * as the running value passes its limit. TakeSet strips the optional "3x" or "4x", and Register
 * checks the range 1..65536. Each parser writes its output only on success; otherwise it puts a
 * message quoting the operand in *why.
 */
#include "vantsw/shell/register_arguments.h"

#include <cmath>
#include <cstdlib>

namespace {

// "\"text\"". Built by appending: GCC 12 warns (-Wrestrict, wrongly) about
// a one-character literal put in front of a temporary string.
std::string Quoted(std::string_view text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any other character, which ParseRegisterValue reports as a bad value.
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Plain decimal digits, at most `limit`; false for anything else (signs,
// blanks, an empty text, a number past the limit).
bool Decimal(std::string_view text, long limit, long* out) {
  if (text.empty()) return false;
  long v = 0;
  // Leading zeros pass ("007" is 7); under a limit of 65536, "65537" fails at its last digit.
  for (char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

// "3x" or "4x" in front of the register number chooses the set.
RegisterSet TakeSet(std::string_view* text) {
  // The text must be longer than two characters, so a bare "3x" stays as text and fails as a
  // register. "3x12" is input register 12, "4x12" and "12" are holding register 12, and "5x12"
  // keeps its x and fails.
  if (text->size() > 2 && ((*text)[1] == 'x' || (*text)[1] == 'X')) {
    if ((*text)[0] == '3') {
      text->remove_prefix(2);
      return RegisterSet::kInput;
    }
    if ((*text)[0] == '4') text->remove_prefix(2);
  }
  return RegisterSet::kHolding;
}

bool Register(std::string_view text, std::string_view whole, int* out, std::string* why) {
  long n = 0;
  if (!Decimal(text, kLastRegisterNumber, &n) || n < 1) {
    *why = "bad register \"" + std::string(whole) + "\" (a number from 1 to 65536, \"3x\" in front for an input register)";
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

bool ParseRegisterRange(std::string_view text, RegisterRange* out, std::string* why) {
  const std::string_view whole = text;
  RegisterRange r;
  r.set = TakeSet(&text);
  const size_t colon = text.find(':');
  // With no colon, substr(0, npos) is the whole text and count keeps its default of 1.
  if (!Register(text.substr(0, colon), whole, &r.first, why)) return false;
  if (colon != std::string_view::npos) {
    long count = 0;
    if (!Decimal(text.substr(colon + 1), kLastRegisterNumber, &count) || count < 1) {
      *why = "bad count in \"" + std::string(whole) + "\" (REG:COUNT, a count of 1 or more)";
      return false;
    }
    r.count = static_cast<int>(count);
  }
  // "65530:10" would end at 65539 and is refused; "65530:7" ends exactly at 65536 and passes.
  if (r.first + static_cast<long>(r.count) - 1 > kLastRegisterNumber) {
    *why = Quoted(whole) + " runs past register 65536";
    return false;
  }
  *out = r;
  return true;
}

bool ParseRegisterValue(std::string_view text, uint16_t* value, std::string* why) {
  const std::string shown(text);
  auto bad = [&] {
    *why = "bad value \"" + shown + "\" (-32768 to 65535, or 0x0 to 0xFFFF)";
    return false;
  };
  // A digit is needed after 0x, so "0x" alone falls through to the decimal branch and fails there.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    long v = 0;
    for (char c : text.substr(2)) {
      const int d = HexDigit(c);
      if (d < 0) return bad();
      v = v * 16 + d;
      if (v > 0xFFFF) return bad();
    }
    *value = static_cast<uint16_t>(v);
    return true;
  }
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  long v = 0;
  // A negative value may reach 32768 in magnitude. The conversion to 16 bits is modular, so "-1"
  // becomes 65535 and "-32768" becomes 0x8000. A lone "-" leaves empty text, and a "+" is not a
  // digit, so Decimal refuses both.
  if (!Decimal(text, negative ? 32768 : 65535, &v)) return bad();
  *value = static_cast<uint16_t>(negative ? -v : v);  // two's complement of a negative
  return true;
}

bool ParseRegisterWrite(std::string_view text, RegisterWrite* out, std::string* why) {
  const std::string_view whole = text;
  RegisterWrite w;
  w.set = TakeSet(&text);
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    *why = Quoted(whole) + " is not REG=V[,V...]";
    return false;
  }
  if (!Register(text.substr(0, equals), whole, &w.first, why)) return false;
  std::string_view list = text.substr(equals + 1);
  if (list.empty()) {
    *why = "no values in \"" + std::string(whole) + "\"";
    return false;
  }
  // Every comma-separated piece must be a value, so an empty piece from "1,,2" or a trailing comma
  // fails with that piece's message. "10=1,0x10,-1" gives 1, 16 and 65535 from register 10.
  for (;;) {
    const size_t comma = list.find(',');
    uint16_t v = 0;
    if (!ParseRegisterValue(list.substr(0, comma), &v, why)) return false;
    w.values.push_back(v);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (w.first + static_cast<long>(w.values.size()) - 1 > kLastRegisterNumber) {
    *why = Quoted(whole) + " runs past register 65536";
    return false;
  }
  *out = std::move(w);
  return true;
}

bool ParseInterval(std::string_view text, double* seconds, std::string* why) {
  const std::string s(text);
  char* end = nullptr;
  // Digits and one decimal point only: strtod would also take signs,
  // exponents, hexadecimal, "inf" and "nan".
  const bool plain = !s.empty() && s.find_first_not_of("0123456789.") == std::string::npos;
  // strtod stops at a second point, so "1.2.3" leaves *end on it and is refused. Text that fails
  // the check leaves end null. ".5" is half a second, and "0" fails the v <= 0 test.
  const double v = plain ? std::strtod(s.c_str(), &end) : -1;
  if (!end || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 86400) {
    *why = "bad interval \"" + s + "\" (seconds above 0, at most 86400)";
    return false;
  }
  *seconds = v;
  return true;
}

bool ParseRoundCount(std::string_view text, long* rounds, std::string* why) {
  long n = 0;
  if (!Decimal(text, 1000000000L, &n) || n < 1) {
    *why = "bad count of rounds \"" + std::string(text) + "\" (1 or more)";
    return false;
  }
  *rounds = n;
  return true;
}
