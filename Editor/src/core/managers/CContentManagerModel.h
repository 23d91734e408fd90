// The content managers' category tree without its widgets: the categories of one kind (machine
// templates, materials or sound clips) with their items, read from the document's content pack
// (content-pack mode) or from every loaded template set (read-only). It adds, renames and deletes
// categories and moves items between them; every change goes to the pack and its items at once.
//
// Rules kept here: a category name is listed once (the prompt refuses a duplicate ignoring case);
// the tree has a menu and drags only in content-pack mode; an item only catalogued (no object in
// memory) is listed without an object and never moves; a moved material is marked modified in the
// document's template set. Interface thread only. The pack and the sets are not owned and must
// outlive the model; item pointers last until the next Rebuild.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ContentManagerRules.h"

class CTxContentPack;
class CTxMachineTemplateSet;

namespace editor
{

struct ManagerTreeItem
{
    std::string name;
    // The template, material or sound clip; null for an item only catalogued.
    void* item = nullptr;
};

struct ManagerTreeCategory
{
    std::string name; // "" is the unnamed category, shown as "(Uncategorized)"
    std::vector<ManagerTreeItem> items;
};

struct ManagerSources
{
    // Content-pack mode: the document's own pack (a template set). Null: read-only over loadedSets.
    CTxMachineTemplateSet* documentSet = nullptr;
    std::vector<CTxContentPack*> loadedSets;
    // Whether the main frame lists the category open for this kind (its items are then loaded).
    std::function<bool(const std::string&)> isOpenInFrame;
};

class CContentManagerModel
{
public:
    CContentManagerModel(EManagerKind kind, ManagerSources sources);

    EManagerKind GetKind() const { return m_eKind; }
    bool IsContentPackMode() const { return m_Sources.documentSet != nullptr; }

    // Reads the categories and their items again; categories in display order (ignoring case).
    void Rebuild();
    const std::vector<ManagerTreeCategory>& GetCategories() const { return m_Categories; }
    const ManagerTreeCategory* FindCategory(const std::string& name) const;
    std::vector<std::string> GetCategoryNames() const;

    // The category menu's commands for a tree item (rootText null for empty space or a child).
    std::vector<int> MenuCommands(const std::string* rootText) const
    {
        return CategoryMenuCommands(IsContentPackMode(), rootText);
    }

    // "Add New Category": prompts; true when a category was added to the pack.
    bool AddCategory();
    // "Rename Category": prompts with the current name; the pack's list and every item of the
    // category take the new name. True when renamed.
    bool RenameCategory(const std::string& name);
    // "Delete Category": materials only (their items become uncategorized); the other kinds'
    // packs offer no deletion and nothing happens. True when deleted.
    bool DeleteCategory(const std::string& name);

    // A tree drag may start from a child item that carries an object, in content-pack mode.
    bool CanDrag(const ManagerTreeItem& child) const { return IsContentPackMode() && child.item != nullptr; }
    // A drop of an item (of this kind) on a category: the item takes that category's name. Nothing
    // without an item, without a remembered category, or outside content-pack mode.
    bool Drop(void* item, const std::optional<std::string>& category);

private:
    std::vector<CTxContentPack*> Packs() const;
    std::vector<std::string> PackCategories(const CTxContentPack& pack) const;
    void AddCategoryItems(CTxContentPack& pack, ManagerTreeCategory& category) const;
    ManagerTreeCategory* FindMutableCategory(const std::string& name);

    EManagerKind m_eKind;
    ManagerSources m_Sources;
    std::vector<ManagerTreeCategory> m_Categories;
};

} // namespace editor
