// The toy-box and unlock lists: the items of the active level as the toy box page and the
// unlock-items page show them, with the adds a dropped machine makes and the deletes of the
// context menus. An added item takes the level's next generated name ("Toy_0001" /
// "Unlock_0001", then the first free number); without an active level nothing is added. The
// selection is the selected thumbnail's item, when the list has a thumbnail window; the toy-box
// list drives one (CTxToyBoxThumbRenderWnd), the unlock list, which has no thumbnail kind of its
// own, keeps its selection by name. Interface thread only; the lists borrow the level's items.
#pragma once

#include <functional>
#include <string>

#include "CTxToyBoxThumbRenderWnd.h"
#include "ToyBoxEdits.h"

class CTxBasicDominoSet;
class CTxToyBoxItem;
class CTxUnlockItem;
class CTxWorldObjectGroup;

namespace editor
{

// The level the lists work on (the frame's active set), or null.
using ActiveSetSource = std::function<CTxBasicDominoSet*()>;

class CTxToyBoxList : public IToyBoxList, public IToyBoxItemList
{
public:
    explicit CTxToyBoxList(ActiveSetSource activeSet) : m_ActiveSet(std::move(activeSet)) {}
    // The thumbnail window showing the list (null: none); the window outlives its use here.
    void SetThumbs(CTxThumbRenderWnd* thumbs) { m_pThumbs = thumbs; }
    // Told after every add and delete, once the thumbnails were reloaded (the toy box page lets
    // its boxes follow the selection).
    void SetChanged(std::function<void()> changed) { m_Changed = std::move(changed); }

    // IToyBoxList
    CTxToyBoxItem* AddToyBoxItem(CTxWorldObjectGroup* group) override;
    void SelectToyBoxItem(CTxToyBoxItem* item) override;
    void DeleteToyBoxItem(CTxToyBoxItem* item) override;
    // IToyBoxItemList
    CTxToyBoxItem* GetSelectedToyBoxItem() override;
    void ReloadThumbnails() override;

private:
    void Changed();

    ActiveSetSource m_ActiveSet;
    CTxThumbRenderWnd* m_pThumbs = nullptr;
    std::function<void()> m_Changed;
};

class CTxUnlockList
{
public:
    explicit CTxUnlockList(ActiveSetSource activeSet) : m_ActiveSet(std::move(activeSet)) {}

    // Makes an unlock item of the group in the active level under its next free name; the item
    // (the level's), or null without an active level or group.
    CTxUnlockItem* AddUnlockItem(CTxWorldObjectGroup* group);
    // The selected item, looked up by name in the active level each time (null when it is gone).
    CTxUnlockItem* GetSelectedUnlockItem();
    void SelectUnlockItem(CTxUnlockItem* item);
    // Takes the item out of the active level (the selection first when it is the one); null, or
    // no active level, does nothing.
    void DeleteUnlockItem(CTxUnlockItem* item);
    // Told after every add and delete; the window showing the list redraws.
    void SetChanged(std::function<void()> changed) { m_Changed = std::move(changed); }

private:
    void Changed();

    ActiveSetSource m_ActiveSet;
    std::string m_Selected; // the selected item's name, empty for none
    std::function<void()> m_Changed;
};

} // namespace editor
