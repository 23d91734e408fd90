// The console window's command interpreter: a typed line is compared, without regard to case,
// against the editor's console commands; 1 when it was one of them (the console then stops), 0
// otherwise (the console passes the text on). The commands that change objects work on the
// active set's selected objects of the editor's selectable kinds and do nothing without a set.
// Interface thread, under the play lock's rules of whoever calls it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTxBasicDominoSet;

namespace editor
{

// The object kinds the editor's selection works on.
constexpr std::uint32_t kEditorSelectableKinds = 0x7F923AF;
// Dominoes and world objects.
constexpr std::uint32_t kDominoAndWorldObjectKinds = 3;

// What the interpreter works on; each missing piece makes its commands do nothing.
struct EditorCommandContext
{
    CTxBasicDominoSet* set = nullptr;
    // The active view's camera back to its start: centre (0, 0, 0), direction (0, -20, -100),
    // attitude (0, 0, 0).
    std::function<void()> resetCamera;
    // The document's undoable "Delete" of the named object unless it is a domino.
    std::function<void(const std::string& name)> deleteObject;
    // Logs an information line to the editor's console.
    std::function<void(const std::string& line)> log;
    // The set's render states and the toy-box items' (texture brightening, model trace).
    std::function<void()> brightenTextureStates;
    std::function<void()> traceModel;
    // Raises the fault the crash handler reports ("forcecrash").
    std::function<void()> crash;
};

int ExecuteEditorCommand(const std::string& text, const EditorCommandContext& context);

} // namespace editor
