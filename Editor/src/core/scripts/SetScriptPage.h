// The level's "Script" page's rules, apart from its window: the level's scripts shown one per tab,
// OK refused while a script has a syntax error the author did not accept, and every tab stored
// back on OK under its own name, in tab order, into the level the page read (a level without
// scripts stores its one tab as "Script1"). "Add Event" and "Add Function" use the level's
// catalogues. Interface thread only.
//
// The page's window (a page of the level's properties sheet) forwards the sheet's page calls and
// its buttons here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "LuaEditPane.h"
#include "LuaScriptEditor.h"

class CTxBasicDominoSet;

namespace editor
{

class CEditorDoc;

struct SetScriptPageHost
{
    std::function<CTxBasicDominoSet*()> activeSet;
    // The document whose history is emptied and which is marked modified on OK; may answer null.
    std::function<CEditorDoc*()> document;
    // How many times the document has been emptied so far (a level read before the last time is
    // gone, even when a new one took its address); none: never.
    std::function<std::uint64_t()> documentResets;
    LuaScriptServices services;
};

class CSetScriptPage
{
public:
    // pane: the page's pane (not owned, outlives the page).
    CSetScriptPage(CLuaEditPane& pane, SetScriptPageHost host);

    // Reads the active level's scripts afresh (first showing, the sheet shown again, Cancel).
    void RefreshPage();
    // OK: every user tab stored under its title, in tab order, into the level that was read; when
    // that level is gone (another file opened, its machine template removed) nothing is written.
    void ApplyPage();
    // OK asks first: false (the author declined a failing script) keeps the sheet open.
    bool ValidatePage();

    // The buttons; both act on the selected tab, whatever its kind.
    void AddEvent();
    void AddFunction();
    void ShowSystemScript(int kind);

    // The level the page read (written on OK), null before the first refresh.
    CTxBasicDominoSet* GetReadSet() const { return m_pRead; }

private:
    // Whether the level read is still the document's level or one of its machine templates
    // (found by name, so a level that is gone is never touched), or the active level.
    bool IsReadSetAlive() const;

    CLuaEditPane& m_Pane;
    SetScriptPageHost m_Host;
    CTxBasicDominoSet* m_pRead = nullptr; // not owned
    std::string m_ReadName;
    std::uint64_t m_nReadResets = 0; // documentResets when the level was read
};

} // namespace editor
