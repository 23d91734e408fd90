/*
 * Turns a received record into a ready libffi call and performs it as often as asked. build()
 * walks the table's parameter letters, copies each argument into the matching GlValue member,
 * applies the extra rules of the client array functions and prepares the call description last.
 * invoke() then only collects addresses and calls, with no checks of its own. The letter therefore
 * decides both the member written and the libffi type read, and the two must agree.
 */
#include "GlCall.h"

#include <GL/gl.h>

#include <cstring>

#include "ClientArrayState.h"
#include "Protocol.h"

namespace scopewell {
namespace {

// Gives the libffi type for a parameter letter. Only 'p' should reach the default: a new letter in
// the table needs a case here and in build(), or it would be passed as a pointer.
ffi_type* ffiTypeOf(char param) {
  switch (param) {
    case 'i':
      return &ffi_type_sint32;
    case 'u':
      return &ffi_type_uint32;
    case 'B':
      return &ffi_type_uint8;
    case 'S':
      return &ffi_type_uint16;
    case 'f':
      return &ffi_type_float;
    case 'd':
      return &ffi_type_double;
    default:
      return &ffi_type_pointer;
  }
}

// Zero marks an unknown type. It survives the multiplication by the component count, which is how
// an unknown colour type ends up refused.
uint32_t typeBytes(uint32_t type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
      return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
      return 4;
    case GL_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The GL constants from GL_VERTEX_ARRAY to GL_EDGE_FLAG_ARRAY are consecutive, so a range test
// covers them; the fog and secondary colour arrays lie outside that range.
bool isClientArrayCapability(uint32_t capability) {
  return (capability >= GL_VERTEX_ARRAY && capability <= GL_EDGE_FLAG_ARRAY) || capability == GL_FOG_COORDINATE_ARRAY ||
         capability == GL_SECONDARY_COLOR_ARRAY;
}

}  // namespace

// Three GL_FLOAT vertex components give 3 * 4 = 12 bytes, while two GL_BYTE components give 0
// because glVertexPointer does not take bytes.
uint32_t clientArrayElementBytes(GlSpecial array, int32_t components, uint32_t type) {
  switch (array) {
    case GlSpecial::kVertexPointer:
      if (components < 2 || components > 4) return 0;
      if (type != GL_SHORT && type != GL_INT && type != GL_FLOAT && type != GL_DOUBLE) return 0;
      return static_cast<uint32_t>(components) * typeBytes(type);
    case GlSpecial::kColorPointer:
      if (components < 3 || components > 4) return 0;
      return static_cast<uint32_t>(components) * typeBytes(type);
    case GlSpecial::kNormalPointer:
      if (type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT) return 0;
      return 3 * typeBytes(type);
    default:
      return 0;
  }
}

std::optional<GlCall> GlCall::build(const GlFunctionInfo& info, void* address, const CommandRecord& record,
                                    std::string* error) {
  const auto& arguments = record.arguments();
  const size_t count = info.params.size();
  if (arguments.size() != count) {
    *error = "takes " + std::to_string(count) + " arguments, got " + std::to_string(arguments.size());
    return std::nullopt;
  }

  GlCall call;
  call.info_ = &info;
  call.address_ = address;
  // Sized once here, with every value zeroed.
  call.values_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const RecordArgument& argument = arguments[i];
    const uint8_t* data = record.data(argument);
    const char param = info.params[i];
    GlValue& value = call.values_[i];
    const std::string which = "argument " + std::to_string(i + 1);
    if (param == 'p') {
      if (!argument.pointer) {
        *error = which + " must be data passed by pointer";
        return std::nullopt;
      }
      // The array functions have a minimum of 0, so any length passes here; CommandRunner hands
      // the real length to ClientArrayState for the check at draw time.
      if (argument.size < info.pointerBytes) {
        *error = which + " holds " + std::to_string(argument.size) + " bytes, the function reads " +
                 std::to_string(info.pointerBytes);
        return std::nullopt;
      }
      call.pointerBytes_ = argument.size;
      call.pointerData_.reset(static_cast<std::byte*>(::operator new[](argument.size, std::align_val_t{16})));
      std::memcpy(call.pointerData_.get(), data, argument.size);
      // Stays valid when the GlCall is moved, since a move passes on the heap buffer without
      // relocating it.
      value.p = call.pointerData_.get();
      continue;
    }
    if (argument.pointer) {
      *error = which + " must be a value, not a pointer";
      return std::nullopt;
    }
    // Only a double may take 8 bytes; one sent as 4 bytes goes on to the word conversion below.
    if (param == 'd' && argument.size == 8) {
      std::memcpy(&value.d, data, 8);
      continue;
    }
    if (argument.size != 4) {
      *error = which + " must be a 4-byte value";
      return std::nullopt;
    }
    const uint32_t word = readWord(data);
    switch (param) {
      case 'i':
        value.i = static_cast<int32_t>(word);
        break;
      case 'u':
        value.u = word;
        break;
      case 'B':
        // Keeps the low 8 bits, so a word of 300 becomes 44.
        value.ub = static_cast<uint8_t>(word);
        break;
      case 'S':
        value.us = static_cast<uint16_t>(word);
        break;
      case 'f':
        std::memcpy(&value.f, &word, 4);
        break;
      case 'd': {  // a 4-byte value for a double parameter is a float
        float f;
        std::memcpy(&f, &word, 4);
        value.d = f;
        break;
      }
    }
  }

  // The fixed indices below rely on the table's parameter strings, such as "iuip" for
  // glVertexPointer and "uip" for glNormalPointer; the count check above guarantees that the
  // values exist.
  switch (info.special) {
    case GlSpecial::kVertexPointer:
    case GlSpecial::kColorPointer:
    case GlSpecial::kNormalPointer: {
      const bool normal = info.special == GlSpecial::kNormalPointer;
      const int32_t components = normal ? 3 : call.values_[0].i;
      const uint32_t type = normal ? call.values_[0].u : call.values_[1].u;
      const int32_t stride = normal ? call.values_[1].i : call.values_[2].i;
      if (clientArrayElementBytes(info.special, components, type) == 0) {
        *error = "unsupported component count or type";
        return std::nullopt;
      }
      // CommandRunner later casts the stride to unsigned, where -1 would turn into 4294967295.
      if (stride < 0) {
        *error = "negative stride";
        return std::nullopt;
      }
      break;
    }
    case GlSpecial::kEnable:
      // Some drivers also take client arrays through glEnable; those go through
      // glEnableClientState, where they are tracked.
      if (isClientArrayCapability(call.values_[0].u)) {
        *error = "client arrays are enabled with glEnableClientState";
        return std::nullopt;
      }
      break;
    case GlSpecial::kEnableClientState:
      // A draw reads every enabled array; only arrays whose pointers are tracked qualify.
      if (ClientArrayState::arrayOfCapability(call.values_[0].u) == ClientArrayState::kArrayCount) {
        *error = "enables a client array the viewer does not track";
        return std::nullopt;
      }
      break;
    case GlSpecial::kDrawArrays:
      if (call.values_[1].i < 0 || call.values_[2].i < 0) {
        *error = "negative first vertex or count";
        return std::nullopt;
      }
      break;
    default:
      break;
  }

  // The extra slot gives even a function without parameters, such as glEnd, a non-empty array.
  call.types_ = std::make_unique<ffi_type*[]>(count + 1);
  for (size_t i = 0; i < count; ++i) call.types_[i] = ffiTypeOf(info.params[i]);
  call.cif_ = std::make_unique<ffi_cif>();
  if (ffi_prep_cif(call.cif_.get(), FFI_DEFAULT_ABI, static_cast<unsigned>(count), &ffi_type_void, call.types_.get()) !=
      FFI_OK) {
    *error = "no call description";
    return std::nullopt;
  }
  return call;
}

// Must run on the thread that has the OpenGL context. The longest parameter string in the table,
// nine letters for gluLookAt, has to fit in kMaxArguments.
void GlCall::invoke() const {
  void* arguments[kMaxArguments];
  // libffi wants the address of each value, not the value; all members of the union start at that
  // same address. For a pointer parameter this is the address of value.p.
  for (size_t i = 0; i < values_.size(); ++i) arguments[i] = const_cast<GlValue*>(&values_[i]);
  ffi_call(cif_.get(), FFI_FN(address_), nullptr, arguments);
}

}  // namespace scopewell
