// Validators of the register-viewer form: a refused value is corrected,
// shown in the error window, and the field is not left.
#pragma once

#include "vantsw/ui/forms/form_types.h"

int RegisterViewerSizeValidator(void* variable, int width, const FieldDescriptor* field);
int RegisterViewerStartValidator(void* variable, int width, const FieldDescriptor* field);
