/*
 * Builds a tree of categories and named items for one kind of content and applies category edits
 * to the document's pack. With a document set the tree shows that set's pack alone, otherwise it
 * joins all loaded sets. Rebuild gathers the category names, sorts them and then asks each pack
 * for the items of each category. The edits change the pack, not the tree, and finish with a
 * Rebuild, so pointers got from FindCategory do not outlive a successful edit.
 */
#include "CContentManagerModel.h"

#include <algorithm>
#include <memory>
#include <strings.h>

#include "TxContentPack.h"
#include "TxMachine.h"
#include "zelASoundClip.h"
#include "zelVMaterial.h"

namespace editor
{

namespace
{
// Names that differ only in case count as equal here, though the lookups by name tell them apart.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string NameOf(const CZelObject* object)
{
    const char* name = object != nullptr ? object->GetName() : nullptr;
    return name != nullptr ? name : "";
}

// The pack's names of a category, freed when the list goes.
struct NameList
{
    // The array holds bare pointers whose strings belong to the receiver, so they must be deleted
    // one by one.
    T_ZELArray<CZelString*> names;
    ~NameList()
    {
        for (ZELDWORD i = 0; i < names.GetSize(); ++i)
            delete names[i];
    }
};

// Keeps one row per exact name across packs. A null item never replaces a pointer, while a later
// non-null one does: if the first pack answers null for "Ramp" and the second an object, the
// single row carries the second pack's object.
void AddUnique(ManagerTreeCategory& category, const std::string& name, void* item)
{
    auto found = std::find_if(category.items.begin(), category.items.end(),
                              [&](const ManagerTreeItem& child) { return child.name == name; });
    if (found == category.items.end())
        category.items.push_back({name, item});
    else if (item != nullptr)
        found->item = item;
}
} // namespace

CContentManagerModel::CContentManagerModel(EManagerKind kind, ManagerSources sources)
    : m_eKind(kind), m_Sources(std::move(sources))
{
}

// A document set hides the loaded sets altogether; the two sources are not mixed.
std::vector<CTxContentPack*> CContentManagerModel::Packs() const
{
    if (m_Sources.documentSet != nullptr)
        return {m_Sources.documentSet->GetContentPack()};
    return m_Sources.loadedSets;
}

std::vector<std::string> CContentManagerModel::PackCategories(const CTxContentPack& pack) const
{
    const CTxContentPack::NameSet* names = nullptr;
    switch (m_eKind)
    {
    case EManagerKind::Machine: names = &pack.GetMachineCategoryMap(); break;
    case EManagerKind::Material: names = &pack.GetMaterialCategoryMap(); break;
    case EManagerKind::SoundClip: names = &pack.GetSoundClipCategoryMap(); break;
    }
    std::vector<std::string> out;
    for (const CZelString& name : *names)
        out.emplace_back(name.GetString());
    return out;
}

void CContentManagerModel::AddCategoryItems(CTxContentPack& pack, ManagerTreeCategory& category) const
{
    const CZelString key(category.name.c_str());
    // Content is brought into memory just for categories open in the frame, so a rebuild does not
    // load every pack in full. Without the callback no category counts as open.
    const bool open = m_Sources.isOpenInFrame && m_Sources.isOpenInFrame(category.name);
    if (m_eKind == EManagerKind::Material)
    {
        T_ZELArray<zelGUID> guids;
        pack.GetMaterialsByCategory(key, guids);
        if (open)
            pack.EnsureMaterialsInMemory(guids, nullptr);
        std::vector<CZelVMaterial*> materials;
        // A material the pack answers null for gets no row, since its name comes from the object.
        // Machines and sound clips are listed by name and keep their row with a null item.
        for (ZELDWORD i = 0; i < guids.GetSize(); ++i)
            if (CZelVMaterial* material = pack.GetMaterial(guids[i]))
                materials.push_back(material);
        // Materials arrive by GUID, so they are put in name order here. The order holds within one
        // pack; new names from the next pack are appended behind it.
        std::stable_sort(materials.begin(), materials.end(), [](const CZelVMaterial* a, const CZelVMaterial* b) {
            return LessIgnoringCase(NameOf(a), NameOf(b));
        });
        for (CZelVMaterial* material : materials)
            AddUnique(category, NameOf(material), material);
        return;
    }
    NameList list;
    if (m_eKind == EManagerKind::Machine)
    {
        pack.GetMachineTemplatesByCategory(key, list.names);
        if (open)
            pack.EnsureMachineTemplatesInMemory(list.names);
    }
    else
    {
        pack.GetSoundClipsByCategory(key, list.names);
        if (open)
            pack.EnsureSoundClipsInMemory(list.names);
    }
    for (ZELDWORD i = 0; i < list.names.GetSize(); ++i)
    {
        // Points into a string that list frees on return; AddUnique stores its own copy.
        const char* name = list.names[i]->GetString();
        void* item = m_eKind == EManagerKind::Machine ? static_cast<void*>(pack.GetMachineTemplate(name))
                                                      : static_cast<void*>(pack.GetSoundClip(name));
        AddUnique(category, name, item);
    }
}

void CContentManagerModel::Rebuild()
{
    m_Categories.clear();
    // The unnamed category exists even without packs. Being first in the list, it also keeps a
    // pack's own empty name from adding a second one.
    m_Categories.push_back({"", {}});
    const std::vector<CTxContentPack*> packs = Packs();
    for (CTxContentPack* pack : packs)
        for (const std::string& name : PackCategories(*pack))
            if (FindCategory(name) == nullptr)
                m_Categories.push_back({name, {}});
    // Sorted by the text shown rather than the stored name, so the unnamed category lands where
    // its display text belongs.
    std::sort(m_Categories.begin(), m_Categories.end(), [](const ManagerTreeCategory& a, const ManagerTreeCategory& b) {
        return LessIgnoringCase(CategoryDisplayText(a.name), CategoryDisplayText(b.name));
    });
    // Each pack is asked about every category, including those that only another pack named, so a
    // shared category collects the items of all.
    for (ManagerTreeCategory& category : m_Categories)
        for (CTxContentPack* pack : packs)
            AddCategoryItems(*pack, category);
}

// The pointer leads into m_Categories and is valid only until the list is next changed.
ManagerTreeCategory* CContentManagerModel::FindMutableCategory(const std::string& name)
{
    auto found = std::find_if(m_Categories.begin(), m_Categories.end(),
                              [&](const ManagerTreeCategory& category) { return category.name == name; });
    return found != m_Categories.end() ? &*found : nullptr;
}

const ManagerTreeCategory* CContentManagerModel::FindCategory(const std::string& name) const
{
    // Casting away const is harmless because the search changes nothing and the result is handed
    // out as const again.
    return const_cast<CContentManagerModel*>(this)->FindMutableCategory(name);
}

std::vector<std::string> CContentManagerModel::GetCategoryNames() const
{
    std::vector<std::string> names;
    for (const ManagerTreeCategory& category : m_Categories)
        names.push_back(category.name);
    return names;
}

bool CContentManagerModel::AddCategory()
{
    if (!IsContentPackMode())
        return false;
    // The current names, the empty one included, go to the prompt along. No answer from it leaves
    // pack and tree unchanged.
    const std::optional<std::string> name = PromptCategoryName("", GetCategoryNames());
    if (!name)
        return false;
    CTxContentPack* pack = m_Sources.documentSet->GetContentPack();
    switch (m_eKind)
    {
    case EManagerKind::Machine: pack->AddMachineCategory(name->c_str()); break;
    case EManagerKind::Material: pack->AddMaterialCategory(name->c_str()); break;
    case EManagerKind::SoundClip: pack->AddSoundClipCategory(name->c_str()); break;
    }
    Rebuild();
    return true;
}

bool CContentManagerModel::RenameCategory(const std::string& name)
{
    // The empty name is refused because that row is made by Rebuild and need not exist in the
    // pack.
    if (!IsContentPackMode() || name.empty() || FindCategory(name) == nullptr)
        return false;
    const std::optional<std::string> newName = PromptCategoryName(name, GetCategoryNames());
    if (!newName)
        return false;
    CTxContentPack* pack = m_Sources.documentSet->GetContentPack();
    switch (m_eKind)
    {
    case EManagerKind::Machine: pack->RenameMachineCategory(name.c_str(), newName->c_str()); break;
    case EManagerKind::Material: pack->RenameMaterialCategory(name.c_str(), newName->c_str()); break;
    case EManagerKind::SoundClip: pack->RenameSoundClipCategory(name.c_str(), newName->c_str()); break;
    }
    Rebuild();
    return true;
}

bool CContentManagerModel::DeleteCategory(const std::string& name)
{
    // Only material categories can be deleted; for the other kinds the answer is false and nothing
    // happens.
    if (!IsContentPackMode() || m_eKind != EManagerKind::Material || name.empty() || FindCategory(name) == nullptr)
        return false;
    m_Sources.documentSet->GetContentPack()->DeleteMaterialCategory(name.c_str());
    Rebuild();
    return true;
}

bool CContentManagerModel::Drop(void* item, const std::optional<std::string>& category)
{
    // No category means no target and is refused, whereas an empty name is a valid one: it moves
    // the item to the unnamed category.
    if (!IsContentPackMode() || item == nullptr || !category)
        return false;
    const CZelString name(category->c_str());
    switch (m_eKind)
    {
    // The item carries no type of its own, so it must come from a model of the same kind; the
    // casts here rely on m_eKind alone.
    case EManagerKind::Machine: static_cast<CTxMachineTemplate*>(item)->SetCategory(name); break;
    case EManagerKind::Material:
    {
        auto* material = static_cast<CZelVMaterial*>(item);
        material->SetCategory(name);
        // A material also has to be marked as modified in the document set, by its GUID; the other
        // kinds have no such step here.
        m_Sources.documentSet->SetMaterialModifiedFlag(material->GetGUID(), 1);
        break;
    }
    case EManagerKind::SoundClip: static_cast<CZelASoundClip*>(item)->SetCategory(name); break;
    }
    Rebuild();
    return true;
}

} // namespace editor
