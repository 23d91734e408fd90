// One drawing command of the display list, checked and prepared when it arrived so that
// running it at every redraw needs no further parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GlCall.h"

namespace scopewell {

enum class CommandKind : uint8_t {
  kInert,       // unknown or refused function: kept in the list, does nothing
  kGlFunction,  // a function of the allowed table
  kSpheres,     // "SCW_DrawSpheres"
  kPlanes,      // "SCW_DrawPlanes"
  kPrint,       // "SCW_Print"
};

struct DrawCommand {
  CommandKind kind = CommandKind::kInert;
  std::string name;
  uint32_t flags = 0;
  uint32_t tag = 0;
  std::optional<GlCall> call;  // kGlFunction
  std::vector<float> shapes;   // kSpheres, kPlanes: four floats a shape
  std::string text;            // kPrint
  // A draw refused at run time is logged once, not at every redraw.
  bool refusalLogged = false;
};

}  // namespace scopewell
