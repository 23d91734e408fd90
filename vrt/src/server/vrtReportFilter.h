// Internal: a report query's filter turned into a statement condition with its literals as
// values to bind.
#pragma once

#include <string>
#include <vector>

#include "VRTVARIANT.h"

// Parentheses and NOTs nested deeper than this are refused.
constexpr int VRT_FILTER_MAX_DEPTH = 32;

// False for anything outside the filter form: unknown words or columns, ";" or "--",
// unbalanced or too deep nesting, a comparison without a literal. The condition names the
// columns exactly and holds "?" for every literal.
bool vrtReportFilterToSql(const char16_t* filter, std::u16string& condition, std::vector<VRTVARIANT>& values);
