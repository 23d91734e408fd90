/*
 * Carries out one prepared command at a time: the viewer's own shapes and text go to OwnFunctions,
 * table functions go through GlCall::invoke(). Client array calls are mirrored in arrays_, and
 * glDrawArrays is let through only when that record says the data suffices. OpenGL keeps the raw
 * pointers into each command's data, so beginPass() must come before each pass and the commands
 * must outlive it.
 */
#include "CommandRunner.h"

#include "CommandFactory.h"

namespace scopewell {

void CommandRunner::run(DrawCommand& command) {
  switch (command.kind) {
    case CommandKind::kInert:
      return;
    case CommandKind::kGlFunction:
      runGlFunction(command);
      return;
    case CommandKind::kSpheres:
      // Four floats make one shape, so 12 floats are 3 spheres.
      own_.drawSpheres(command.shapes.data(), command.shapes.size() / 4);
      return;
    case CommandKind::kPlanes:
      own_.drawPlanes(command.shapes.data(), command.shapes.size() / 4);
      // The planes are drawn from a vertex array of their own that is gone now.
      arrays_.setPointer(ClientArrayState::kVertex, nullptr, 0, 0, 0);
      return;
    case CommandKind::kPrint:
      own_.print(command.text);
      return;
  }
}

// Needs command.call to be filled, as it is dereferenced unchecked. Leaving the switch by break
// means the draw was refused; every other path returns.
void CommandRunner::runGlFunction(DrawCommand& command) {
  const GlCall& call = *command.call;
  const GlSpecial special = call.info().special;
  switch (special) {
    case GlSpecial::kVertexPointer:
    case GlSpecial::kColorPointer:
    case GlSpecial::kNormalPointer: {
      // glNormalPointer has no component count, so its type and stride sit one place earlier.
      const bool normal = special == GlSpecial::kNormalPointer;
      const int32_t components = normal ? 3 : call.value(0).i;
      const uint32_t type = normal ? call.value(0).u : call.value(1).u;
      const int32_t stride = normal ? call.value(1).i : call.value(2).i;
      call.invoke();
      arrays_.setPointer(ClientArrayState::arrayOfPointerFunction(special), call.pointerData(), call.pointerBytes(),
                         clientArrayElementBytes(special, components, type), static_cast<uint32_t>(stride));
      return;
    }
    case GlSpecial::kEnableClientState:
      // Building the call made sure the capability names a tracked array.
      call.invoke();
      arrays_.setEnabled(ClientArrayState::arrayOfCapability(call.value(0).u), true);
      return;
    case GlSpecial::kDisableClientState: {
      call.invoke();
      const auto array = ClientArrayState::arrayOfCapability(call.value(0).u);
      // Unlike enabling, disabling an untracked array is allowed, and there is then nothing to
      // record.
      if (array != ClientArrayState::kArrayCount) arrays_.setEnabled(array, false);
      return;
    }
    case GlSpecial::kDrawArrays:
      if (!arrays_.canDraw(call.value(1).i, call.value(2).i)) break;
      call.invoke();
      return;
    case GlSpecial::kNone:
    case GlSpecial::kEnable:
      call.invoke();
      return;
  }
  if (!command.refusalLogged) {
    command.refusalLogged = true;
    log_("'" + printableText(command.name) + "' not run: it would read client arrays beyond their data");
  }
}

}  // namespace scopewell
