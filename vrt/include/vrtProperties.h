// The process-wide table of named properties (names are case-sensitive). The server's
// configuration fills it; hosts may read and write it.
#pragma once

#include "vrtTypes.h"

extern "C" {

VRT_API void vrtSetPropertyInt32(const char16_t* name, int32_t value);
VRT_API void vrtSetPropertyString(const char16_t* name, const char16_t* text);
// The value when the property exists with type 4, else the default.
VRT_API int32_t vrtGetPropertyInt32(const char16_t* name, int32_t defaultValue);
// The stored text when the property exists with type 12, else the default. The text stays
// valid until the property is set again or the table is cleared: copy it at once when
// other threads may change properties.
VRT_API const char16_t* vrtGetPropertyString(const char16_t* name, const char16_t* defaultValue);
VRT_API void vrtPropertyClearAll();

} // extern "C"
