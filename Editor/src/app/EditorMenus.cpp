/*
 * Holds the editor's three menu bars as nested item tables and turns the chosen one into toolkit
 * menus, along with the accelerator table that goes with them. An editor mode picks a menu id, the
 * id picks a table, and a recursive builder walks that table. Menus and accelerators both obtain
 * their toolkit ids from a CWxCommandIds, which hands out an id the first time a command is asked
 * for and translates it back when an event arrives. Pass the same CWxCommandIds to both builders,
 * or a key and its menu item would raise different ids.
 */
#include "EditorMenus.h"

#include <vector>

#include <wx/accel.h>
#include <wx/menu.h>

#include "EditorFrameRules.h"

namespace editor
{
namespace
{
// One node of a menu tree: a separator, a submenu or a command. Which one it is follows from the
// contents, tested in that order by BuildMenu. The tables fill it by position, so reordering the
// fields would silently change their meaning or break them.
struct Item
{
    const char* text; // "-" for a separator
    // Stays 0 for separators and popups, which never ask for a toolkit id.
    std::uint32_t command = 0;
    // A non-empty list makes the item a submenu, and its command and check fields are then
    // ignored.
    std::vector<Item> popup = {};
    // Read only when check is set; a plain item with this flag would still be appended without a
    // mark.
    bool checkedAtStart = false;
    bool check = false;
};

Item Sep()
{
    return {"-"};
}

// Sets check even when the item starts unmarked, because the toolkit needs to know the kind of
// item at creation: Check("Console", 32933, false) still gives a checkable entry.
Item Check(const char* text, std::uint32_t command, bool checked)
{
    return {text, command, {}, checked, true};
}

// Copied into the Advanced menu of both document menus, so an edit here changes the two alike.
const std::vector<Item> kMeshStructure = {
    {"Merge Selected Objects", 217},
    Sep(),
    {"Split Selected Mesh Partitions", 33095},
    {"Merge Selected Like Partitions", 287},
    {"Expand Selected Vertex Lists", 256},
    {"Collapse Selected Vertex Lists", 262},
    Sep(),
    {"Smooth Selected Normals (Average)", 261},
    {"Smooth Selected Normals (Vector From Center)", 267},
    {"Flatten Selected Normals", 266},
    Sep(),
    {"Hide Faces in Selected Objects", 294},
    {"Delete Faces in Selected Objects", 295},
    Sep(),
    {"Reindex All Mesh ID's", 33081},
};

// Shared by the domino-set and content-pack bars. Since a command keeps its toolkit id, Undo
// (57643) has the same id in either bar and one handler serves both.
const Item kEditMenu = {"&Edit",
                        0,
                        {
                            {"&Undo\tCtrl+Z", 57643},
                            {"&Redo\tCtrl+Y", 57644},
                            Sep(),
                            {"Cu&t\tCtrl+X", 57635},
                            {"&Copy\tCtrl+C", 57634},
                            {"&Paste\tCtrl+V", 57637},
                            Sep(),
                            {"&Delete\tDel", 205},
                            {"Delete Specific Objects",
                             0,
                             {{"Delete All Dominoes", 33039},
                              {"Delete All Cameras", 33056},
                              {"Delete All Smart Snapping Points", 33084},
                              {"Delete All Intro Fly-By Points", 33124},
                              {"Delete All Chase Fly-By Points", 33136},
                              {"Delete All Triggers", 33172},
                              {"Delete All Parrot Hops", 33174}}},
                            Sep(),
                            {"Select All", 33066},
                            {"Select None", 33067},
                            {"Select Invert", 33060},
                            {"Select Specific Objects",
                             0,
                             {{"Dominoes", 33163},
                              {"Wires", 33164},
                              {"Cameras", 33168},
                              {"Intro Fly-By Points", 33169},
                              {"Chase Fly-By Points", 33170},
                              {"Triggers and Parrot Hops", 33171}}},
                        }};

// The two marks that start on agree with the frame's move-with-platforms members, which start
// true; change them together.
const Item kGroupsMenu = {"&Groups",
                          0,
                          {{"Group &Selected Objects", 32927},
                           {"&Ungroup Selected Objects", 32928},
                           Sep(),
                           Check("&Ignore Grouping", 32930, false),
                           Check("&Move Dominoes When Moving Platforms", 32931, true),
                           Check("Move Wire Points When Moving Platforms", 33104, true)}};

// Only the popup list is used, as the opening part of a View menu, so the title is left empty.
const Item kViewBars = {
    "", 0, {Check("&Toolbar", 59392, true), Check("&Status Bar", 59393, true), Check("Console", 32933, false)}};

std::vector<Item> DominoSetMenu()
{
    // A copy, because the shared list is const and the content-pack bar shows it without the
    // additions below.
    std::vector<Item> view = kViewBars.popup;
    view.insert(
        view.end(),
        {Sep(),
         {"Render",
          0,
          {{"Textured", 33001}, {"Plain", 33125}, {"Wireframe", 33002}, {"Physics Objects", 33078}, {"Faces", 33074}}},
         Sep(),
         {"Jump To", 0, {{"First Domino", 33052}, {"Overhead Camera", 33053}, Sep(), {"Reset Camera", 33127}}},
         Sep(),
         Check("General Objects", 33082, true),
         Check("Dominoes", 33027, true),
         Check("Cameras", 33026, true),
         Check("Light Sources", 33029, true),
         Sep(),
         Check("Highlight Non-View-Only Items In Blue", 33161, true),
         Check("Show Laser Beams", 33173, true)});
    std::vector<Item> advanced = {{"Mesh Structure", 0, kMeshStructure},
                                  Sep(),
                                  {"Physics",
                                   0,
                                   {{"Optimize selected collision detection faces", 33152},
                                    {"Deoptimize selected collision detection faces", 33153},
                                    Sep(),
                                    {"Delete All Immobile Faces", 33097},
                                    Sep(),
                                    {"Post to Physics Viewer (Must Be Playing Simulation)", 33087}}},
                                  Sep(),
                                  {"Light Mapping", 0, {{"Build Light Map", 33073}, {"Clear Light Map", 33098}}},
                                  Sep(),
                                  {"Octree", 0, {{"Build Octree", 33075}, {"Clear Octree", 33143}}}};
    // For these outermost items only the text and the popup count: BuildMenuBar reads nothing else
    // from them.
    return {
        {"&File",
         0,
         {{"&New...", 57600},
          {"&Open...\tCtrl+O", 57601},
          Sep(),
          {"&Save\tCtrl+S", 57603},
          {"Save &As...", 57604},
          Sep(),
          {"Import Domino Set...", 33085},
          {"Export Selected as Domino Set...", 33122},
          Sep(),
          {"Recent File", 57616},
          Sep(),
          {"E&xit", 57665}}},
        kEditMenu,
        {"&View", 0, view},
        kGroupsMenu,
        {"T&ools",
         0,
         {{"Pick Material", 33069},
          Sep(),
          {"Ruler", 33080},
          Sep(),
          {"Add &Sky", 33123},
          Sep(),
          {"&Domino Set Properties", 32857},
          {"&Validate Domino Set", 33090},
          {"Domino Set S&ummary...", 33180},
          Sep(),
          {"&Preferences...", 32860}}},
        {"Advanced", 0, advanced},
        {"&Scripting",
         0,
         {{"Edit &Domino Set Script...", 33077},
          Sep(),
          {"Edit &Object Script...", 33037},
          {"Edit &Group Script...", 33038},
          Sep(),
          {"Search &Lua Scripts...", 33035}}},
        {"&Help",
         0,
         {{"Tumblix Editor &Wiki Online", 33179},
          Sep(),
          {"&Editor Manual / Getting Started", 57670},
          {"&Scripting Manual", 33089},
          Sep(),
          {"Open &Tutorial Set", 33091},
          Sep(),
          {"Check for Updates", 32816},
          Sep(),
          {"Submit &Bug Report / Feature Request", 33088},
          Sep(),
          {"About Editor...", 57664}}},
    };
}

std::vector<Item> ContentPackMenu()
{
    return {
        {"&File",
         0,
         {{"&New...", 57600},
          {"&Open...\tCtrl+O", 57601},
          {"Close", 57602},
          Sep(),
          {"&Save\tCtrl+S", 57603},
          {"Save &As...", 57604},
          Sep(),
          {"Import Domino Set...", 33085},
          {"Import Materials...", 33165},
          {"Export as VRML...", 33133},
          Sep(),
          {"Recent File", 57616},
          Sep(),
          {"E&xit", 57665}}},
        kEditMenu,
        {"&View", 0, kViewBars.popup},
        kGroupsMenu,
        {"T&ools",
         0,
         {{"Pick Material", 33069}, Sep(), {"&Library Properties", 32998}, Sep(), {"&Preferences...", 32860}}},
        {"Advanced",
         0,
         {{"Mesh Structure", 0, kMeshStructure},
          Sep(),
          {"Remove Unused Materials", 33129},
          Sep(),
          {"Remove All Machines", 33128}}},
        {"&Help",
         0,
         {{"&Editor Manual", 57670},
          {"&Scripting Manual", 33089},
          Sep(),
          {"Check for Updates", 32816},
          Sep(),
          {"Submit &Bug Report / Feature Request", 33088},
          Sep(),
          {"&About Editor...", 57664}}},
    };
}

// Reuses command 57600 under another label than the document menus do; the id decides what runs,
// not the text.
std::vector<Item> NoDocumentMenu()
{
    return {{"&File",
             0,
             {{"&New Domino Set\tCtrl+N", 57600},
              {"New &Machine Template Set", 32847},
              {"&Open...\tCtrl+O", 57601},
              Sep(),
              {"Recent File", 57616},
              Sep(),
              {"E&xit", 57665}}}};
}

// The label with its accelerator text after a tab, as the toolkit reads it.
wxString Label(const char* text)
{
    return wxString::FromUTF8(text);
}

// The status bar shows it while the item is highlighted.
wxString Prompt(std::uint32_t command)
{
    return wxString::FromUTF8(GetCommandPrompt(command).c_str());
}

// Calls itself for each popup, depth first, and hands the finished submenu to its parent, which
// then owns it. The topmost menu belongs to the caller until it is appended to a bar.
wxMenu* BuildMenu(const std::vector<Item>& items, CWxCommandIds& ids)
{
    auto* menu = new wxMenu();
    for (const Item& item : items)
    {
        // Compares the whole text, so a label that merely begins with a dash is still an ordinary
        // item. The text must not be null.
        if (item.text[0] == '-' && item.text[1] == '\0')
            menu->AppendSeparator();
        else if (!item.popup.empty())
            menu->AppendSubMenu(BuildMenu(item.popup, ids), wxString::FromUTF8(item.text));
        else if (item.check)
            menu->AppendCheckItem(ids.ToWx(item.command), Label(item.text), Prompt(item.command))
                ->Check(item.checkedAtStart);
        else
            menu->Append(ids.ToWx(item.command), Label(item.text), Prompt(item.command));
    }
    return menu;
}

// One key binding, naming the editor's command and not the toolkit id, which is known only once a
// CWxCommandIds is at hand.
struct Accelerator
{
    int flags;
    // Either a plain character such as 'C' or one of the toolkit's WXK_ codes.
    int key;
    std::uint32_t command;
};
// Several keys may lead to one command: Ctrl+Z and Alt+Backspace both give 57643. The F6 pair,
// 57680 and 57681, appears in no menu here, so those commands get their toolkit ids through this
// table. Plain Del (205) is bound only by its menu label.
constexpr Accelerator kAccelerators[] = {
    {wxACCEL_CTRL, 'C', 57634},         {wxACCEL_CTRL, 'N', 57600},         {wxACCEL_CTRL, 'O', 57601},
    {wxACCEL_CTRL, 'S', 57603},         {wxACCEL_CTRL, 'V', 57637},         {wxACCEL_ALT, WXK_BACK, 57643},
    {wxACCEL_SHIFT, WXK_DELETE, 57635}, {wxACCEL_NORMAL, WXK_F6, 57680},    {wxACCEL_SHIFT, WXK_F6, 57681},
    {wxACCEL_CTRL, WXK_INSERT, 57634},  {wxACCEL_SHIFT, WXK_INSERT, 57637}, {wxACCEL_CTRL, 'X', 57635},
    {wxACCEL_CTRL, 'Y', 57644},         {wxACCEL_CTRL, 'Z', 57643},
};
} // namespace

// Looks the command up first and allocates only on a miss, so repeated calls are stable. If
// m_nNext is N when 57603 is first asked for, that call and all later ones return N, and the next
// new command gets N + 1. Rebuilding a menu bar therefore uses up no further ids for commands
// already seen.
int CWxCommandIds::ToWx(std::uint32_t command)
{
    const auto found = m_ToWx.find(command);
    if (found != m_ToWx.end())
        return found->second;
    const int id = m_nNext++;
    // Both maps are written together; FromWx would not recognise an id entered in only one of
    // them.
    m_ToWx[command] = id;
    m_FromWx[id] = command;
    return id;
}

// Answers 0 for an id that was never handed out, so 0 must not be used as a real command. Uses
// find, which leaves the map unchanged on a miss.
std::uint32_t CWxCommandIds::FromWx(int id) const
{
    const auto found = m_FromWx.find(id);
    return found == m_FromWx.end() ? 0 : found->second;
}

// Modes other than 1 and 2 fall back to the menu without a document.
int MenuForEditorMode(int editorMode)
{
    switch (editorMode)
    {
    case 1: return kMenuDominoSet;
    case 2: return kMenuContentPack;
    default: return kMenuNoDocument;
    }
}

// An unknown menu id gives the no-document bar. The caller owns the returned bar until it is set
// on a frame.
wxMenuBar* BuildMenuBar(int menu, CWxCommandIds& ids)
{
    // The table lives only for this call; that is enough, as the toolkit's menus keep their own
    // copies of the strings.
    const std::vector<Item> top =
        menu == kMenuDominoSet ? DominoSetMenu() : (menu == kMenuContentPack ? ContentPackMenu() : NoDocumentMenu());
    auto* bar = new wxMenuBar();
    for (const Item& item : top)
        bar->Append(BuildMenu(item.popup, ids), wxString::FromUTF8(item.text));
    return bar;
}

// May run before or after BuildMenuBar, since whichever comes first allocates the ids and the
// other finds them.
wxAcceleratorTable BuildAccelerators(CWxCommandIds& ids)
{
    std::vector<wxAcceleratorEntry> entries;
    for (const Accelerator& accelerator : kAccelerators)
        entries.emplace_back(accelerator.flags, accelerator.key, ids.ToWx(accelerator.command));
    // The table copies the entries, so the local vector may go when the function returns.
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

} // namespace editor
