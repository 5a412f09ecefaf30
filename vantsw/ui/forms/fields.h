// Form fields on top of EditLine: one field of any data type, choice
// lists, number lists, showing fields and labels, and walking a form.
// See form_types.h for how to declare a form.
#pragma once

#include <cstdint>

#include "vantsw/ui/forms/form_types.h"

// Edits one field: EditLine with the type's accepted keys (choice and
// number lists have their own editors), then ParseValue and the field's
// validator; the stored value is shown again afterwards. Enter on a text
// that does not parse ("Unacceptable format of data") edits again; other
// keys leave the field. A refused text leaves the variable as it was.
// Esc stores what was typed when it parses, without the validator and
// without an error message: a form that keeps a copy of its record sees
// the change and restores the copy. Returns the key that ended the field.
// A type code without an entry rule stops the program after giving the
// terminal back.
int AcceptField(const FieldDescriptor* field, const char* exitKeys, std::uint32_t extraFlags);

// A choice among a null-ended list; *index is the 16-bit position in it.
// Space and Right step forward, Left back (both wrap around); '+', S, Y
// step forward and '-', N back, stopping at the ends. Any exit key, Esc
// included, stores the choice. Returns the exit key.
int ChoiceField(int row, int col, const char* const* list, std::uint16_t* index,
                const char* exitKeys, std::uint32_t flags);
// list[index], or "INVALID" when index is outside the list.
void ShowChoice(int row, int col, const char* const* list, int index, int width,
                std::uint32_t flags);

// Number lists (count, then up to 8 values): shown as "3,7,12" or "NONE"
// in 31 columns; edited as text with its own exit keys Enter, Esc, Down
// and Up. Esc keeps the list. A text that does not fit the list (more
// than 8 values, a value above 65535) gives "Unacceptable format of data":
// after Enter it is edited again, after an arrow the list stays as it was.
// A list too long for 31 columns is changed only when its text is.
void ShowNumberList(int row, int col, const std::uint16_t* list, std::uint32_t flags);
int EditNumberList(int row, int col, std::uint16_t* list, std::uint32_t flags);

void ShowField(const FieldDescriptor* field, std::uint32_t extraFlags);
void ShowFields(const FieldDescriptor* table, int first, int last, std::uint32_t extraFlags);

// Walks fields first..last starting at `current` with Up, Down and Enter.
// The exit keys are extraExitKeys plus Down and Up. Every field starts
// with initialFlags and gains kEditFromBuffer once left with a key other
// than Esc. Returns Enter after the last field, Up from the first, Down
// from the last, or any other exit key as it came.
int EditFields(const FieldDescriptor* table, int first, int last, int current,
               const char* extraExitKeys, std::uint32_t initialFlags);

void DrawLabels(const LabelEntry* table);
