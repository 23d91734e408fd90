// The frame's menus and accelerators built in code: the domino-set menu (128), the content-pack
// menu (303) and the menu without a document (304), each item under its command id, and the
// accelerator table. Command ids past the toolkit's range of menu ids (57600 and up) are given
// toolkit ids of their own by one map that the frame's routing reads back. Interface thread.
#pragma once

#include <cstdint>
#include <map>

class wxAcceleratorTable;
class wxMenuBar;

namespace editor
{

constexpr int kMenuDominoSet = 128;
constexpr int kMenuContentPack = 303;
constexpr int kMenuNoDocument = 304;

// Commands and the toolkit's ids, both ways; every command keeps its id for the process's life.
class CWxCommandIds
{
public:
    int ToWx(std::uint32_t command);
    // 0 for an id no command has.
    std::uint32_t FromWx(int id) const;
    int GetFirstId() const { return kFirstWxId; }
    int GetLastId() const { return m_nNext - 1; }

private:
    static constexpr int kFirstWxId = 20000;
    std::map<std::uint32_t, int> m_ToWx;
    std::map<int, std::uint32_t> m_FromWx;
    int m_nNext = kFirstWxId;
};

// The menu bar of an editor mode's menu (128 for 1, 303 for 2, 304 for 0).
int MenuForEditorMode(int editorMode);
wxMenuBar* BuildMenuBar(int menu, CWxCommandIds& ids);
wxAcceleratorTable BuildAccelerators(CWxCommandIds& ids);

} // namespace editor
