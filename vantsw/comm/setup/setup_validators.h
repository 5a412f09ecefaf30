// Validators of the setup forms: a refused value is corrected, shown in
// the error window, and the field is not left.
#pragma once

#include "vantsw/ui/forms/form_types.h"

int RegisterViewerSizeValidator(void* variable, int width, const FieldDescriptor* field);
int RegisterViewerStartValidator(void* variable, int width, const FieldDescriptor* field);

// The link form's route, drop and unit fields (a number list): a drop is
// one byte on every link, so a larger one would reach another device.
int DropListValidator(void* variable, int width, const FieldDescriptor* field);
inline constexpr unsigned kHighestDrop = 255;
