// File-name patterns of the file picker. Case-sensitive; the picker turns
// names to upper case before matching, so patterns are written in upper
// case ("*.VTM").
//
//   =        any one character        #  one digit 0..9
//   ?        one letter A..Z, a..z    *  any run of characters, also none
//   [A-CX]   one character of a class (ranges by byte value)
//   (1-5,9)  a decimal number in one of the listed values or ranges;
//            "10-" has no upper bound
//
// A pattern character equal to the name character always matches it, even
// a special one, before its special meaning is considered.
#pragma once

int WildMatch(const char* pattern, const char* name);
