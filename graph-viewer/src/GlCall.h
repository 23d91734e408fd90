// A call of one function of the allowed table, with arguments already checked against
// its parameters and converted to their C types. Pointer arguments point at a private,
// suitably aligned copy of their data that lives as long as the call.
#pragma once

#include <ffi.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandRecord.h"
#include "GlFunctionTable.h"

namespace scopewell {

union GlValue {
  int32_t i;
  uint32_t u;
  uint8_t ub;
  uint16_t us;
  float f;
  double d;
  const void* p;
};

class GlCall {
 public:
  // Checks the record's arguments against the function's parameters: the same count, a
  // pointer exactly where the function takes one and carrying at least the bytes it
  // reads, every value one 32-bit word (a double may also come as 8 bytes). The array
  // functions' sizes and types must be ones whose element size is known. Returns nothing,
  // with the reason in *error, otherwise.
  static std::optional<GlCall> build(const GlFunctionInfo& info, void* address, const CommandRecord& record,
                                     std::string* error);

  GlCall(GlCall&&) = default;
  GlCall& operator=(GlCall&&) = default;

  void invoke() const;

  const GlFunctionInfo& info() const { return *info_; }
  const GlValue& value(size_t index) const { return values_.at(index); }
  // Bytes behind the call's pointer argument (0 when it has none).
  size_t pointerBytes() const { return pointerBytes_; }
  const void* pointerData() const { return pointerData_.get(); }

 private:
  GlCall() = default;

  const GlFunctionInfo* info_ = nullptr;
  void* address_ = nullptr;
  std::vector<GlValue> values_;
  // Exactly the argument's bytes, 16-byte aligned for functions that read doubles or
  // vectors; exact so that memory checkers see any read past it.
  struct AlignedDelete {
    void operator()(std::byte* bytes) const { ::operator delete[](bytes, std::align_val_t{16}); }
  };
  std::unique_ptr<std::byte[], AlignedDelete> pointerData_;
  size_t pointerBytes_ = 0;
  // libffi's description of the call; the cif points into types_, so both live on the heap.
  std::unique_ptr<ffi_cif> cif_;
  std::unique_ptr<ffi_type*[]> types_;
};

// Bytes of one element of a client array of `components` values of GL type `type`,
// or 0 when the array function does not accept that type.
uint32_t clientArrayElementBytes(GlSpecial array, int32_t components, uint32_t type);

}  // namespace scopewell
