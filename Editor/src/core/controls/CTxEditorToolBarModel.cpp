/*
 * Holds a toolbar's entries, their pictures and the tools behind them, and applies the rules for
 * pressing check buttons. CreateFromToolbar lays out the fixed buttons, a separator and then one
 * entry per tool, and GetButtonByCommand relies on that order to get from a command to its tool.
 * Tools can also come in through AddTool, which makes no entry; ReleaseTools releases tools only
 * in a model that was not built from a core toolbar.
 */
#include "CTxEditorToolBarModel.h"

#include <algorithm>

#include "EditorSettings.h"
#include "zelCheck.h"
#include "TxButton.h"
#include "TxMaterial.h"
#include "TxRecords.h"

namespace editor
{
namespace
{
constexpr std::uint32_t kPictureDepth = 24;
constexpr std::size_t kBytesPerPixel = 3;

struct FixedEntry
{
    std::uint32_t command;
    EToolbarEntryStyle style;
};

// The order matters: row i is shown with picture i and takes its picture id from
// kFixedPictureIds[i].
constexpr FixedEntry kFixedButtons[kFixedPictureCount] = {
    {kCmdSelectCursor, EToolbarEntryStyle::Push},  {kCmdSelectModeToggle, EToolbarEntryStyle::Check},
    {kCmdMoveObjects, EToolbarEntryStyle::Check},  {kCmdRotateObjects, EToolbarEntryStyle::Check},
    {kCmdScaleObjects, EToolbarEntryStyle::Check}, {kCmdSmartSnapping, EToolbarEntryStyle::Check},
    {kCmdHelpManual, EToolbarEntryStyle::Push},
};

// These two flip on their own, while the other check buttons act as one group in PressCheckButton.
bool IsIndependentToggle(std::uint32_t command)
{
    return command == kCmdSmartSnapping || command == kCmdSelectModeToggle;
}
} // namespace

bool CopyTexturePixels(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                       const std::vector<std::uint8_t>& bits, std::vector<std::uint8_t>& picture)
{
    // Each rejection returns before picture is changed.
    if (width == 0 || height == 0 || bitsPerPixel != kPictureDepth)
        return false;
    // With both sides bounded here, the byte count below stays small; 16 by 16 pixels need 768
    // bytes.
    if (width > static_cast<std::uint32_t>(kToolPictureSide) || height > static_cast<std::uint32_t>(kToolPictureSide))
        return false;
    const std::size_t bytes = std::size_t{width} * height * kBytesPerPixel;
    if (bits.size() < bytes)
        return false;
    picture.resize(kToolPictureBytes);
    std::copy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(bytes), picture.begin());
    return true;
}

bool CopyToolImage(CTxMaterial* image, std::vector<std::uint8_t>& picture)
{
    CTxTexture* texture = image != nullptr ? image->GetTexture(0) : nullptr;
    if (texture == nullptr)
        return false;
    const std::uint32_t width = texture->GetWidth(), height = texture->GetHeight(), depth = texture->GetBPP();
    // The checks come before the read because GetRawTexBits gets only a pointer: the buffer has
    // three bytes per pixel, too few for a deeper texture.
    if (width == 0 || height == 0 || depth != kPictureDepth || width > static_cast<std::uint32_t>(kToolPictureSide) ||
        height > static_cast<std::uint32_t>(kToolPictureSide))
        return false;
    std::vector<std::uint8_t> bits(std::size_t{width} * height * kBytesPerPixel);
    texture->GetRawTexBits(bits.data());
    return CopyTexturePixels(width, height, depth, bits, picture);
}

CTxEditorToolBarModel::CTxEditorToolBarModel(EUncheckRule rule) : m_Rule(rule) {}

void CTxEditorToolBarModel::AddFixedEntries()
{
    for (int i = 0; i < kFixedPictureCount; ++i)
    {
        TxToolbarEntry entry;
        entry.command = kFixedButtons[i].command;
        entry.style = kFixedButtons[i].style;
        // Index i is right only while m_Pictures starts out empty, so this runs before the tools
        // are added.
        entry.picture = i;
        m_Entries.push_back(entry);
        m_Pictures.push_back(TxToolbarPicture{kFixedPictureIds[i], {}});
    }
    TxToolbarEntry separator;
    separator.command = kCmdFixedSeparator;
    separator.style = EToolbarEntryStyle::Separator;
    separator.width = kFixedSeparatorWidth;
    m_Entries.push_back(separator);
}

void CTxEditorToolBarModel::AddToolEntry(CTxButton* tool, std::uint32_t command)
{
    // Every tool keeps picture 7 + i, also one shown as a separator.
    TxToolbarPicture picture;
    CopyToolImage(tool->GetImage(), picture.pixels);
    const int pictureIndex = static_cast<int>(m_Pictures.size());
    m_Pictures.push_back(std::move(picture));

    TxToolbarEntry entry;
    entry.command = command;
    // Only a missing image makes a separator; a tool whose image could not be copied still gets a
    // button, with an empty picture.
    if (tool->GetImage() == nullptr)
    {
        entry.style = EToolbarEntryStyle::Separator;
        entry.width = tool->GetWidth();
    }
    else
    {
        entry.style = EToolbarEntryStyle::Check;
        entry.picture = pictureIndex;
    }
    m_Entries.push_back(entry);
}

void CTxEditorToolBarModel::CreateFromToolbar(CTxToolbar* core, const CommandSource& nextCommandId,
                                              CTxEditorModule* module)
{
    ZEL_CHECK(core != nullptr && m_Entries.empty(), "A toolbar is built once, from a core toolbar");
    m_pCore = core;
    // Empty slots are skipped, so m_Tools has no gaps and its order matches the entries added
    // below.
    for (std::int32_t i = 0; i < core->GetButtonCount(); ++i)
        if (CTxButton* tool = core->GetButton(i))
            m_Tools.push_back(tool);
    AddFixedEntries();
    for (CTxButton* tool : m_Tools)
        AddToolEntry(tool, nextCommandId());
    for (CTxButton* tool : m_Tools)
        tool->SetEditorModule(module);
    // The saved state is applied last because SetChecked ignores a command that has no entry yet.
    SetChecked(kCmdSmartSnapping, ReadEditorDWord("SmartSnapping", 0) != 0);
}

int CTxEditorToolBarModel::AddTool(CTxButton* tool, CTxEditorModule* module)
{
    if (tool == nullptr)
        return -1;
    tool->SetEditorModule(module);
    m_Tools.push_back(tool);
    return 0;
}

void CTxEditorToolBarModel::ReleaseTools()
{
    // Tools taken from a core toolbar are not this model's to release.
    if (m_pCore != nullptr)
        return;
    for (CTxButton* tool : m_Tools)
        tool->Release();
    m_Tools.clear();
}

int CTxEditorToolBarModel::CommandToIndex(std::uint32_t command) const
{
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].command == command)
            return static_cast<int>(i);
    return -1;
}

CTxButton* CTxEditorToolBarModel::GetButtonByCommand(std::uint32_t command) const
{
    // Entry order mirrors m_Tools after the fixed part, so kFixedEntryCount must equal the fixed
    // buttons plus the separator. Unknown commands (-1) and fixed ones turn negative here and give
    // null.
    const int index = CommandToIndex(command) - kFixedEntryCount;
    if (index < 0 || index >= static_cast<int>(m_Tools.size()))
        return nullptr;
    return m_Tools[static_cast<std::size_t>(index)];
}

bool CTxEditorToolBarModel::HasButton(const CTxButton* tool) const
{
    return std::find(m_Tools.begin(), m_Tools.end(), tool) != m_Tools.end();
}

void CTxEditorToolBarModel::UncheckOtherButtons(std::uint32_t command)
{
    for (TxToolbarEntry& entry : m_Entries)
    {
        if (entry.style != EToolbarEntryStyle::Check || entry.command == command)
            continue;
        if (m_Rule == EUncheckRule::KeepIndependentToggles)
        {
            if (IsIndependentToggle(entry.command))
                continue;
            entry.checked = false; // a disabled button stays disabled
        }
        else
        {
            // This rule also clears the independent toggles, and it enables every other check
            // button again.
            entry.checked = false;
            entry.enabled = true;
        }
    }
}

void CTxEditorToolBarModel::PressCheckButton(std::uint32_t command)
{
    const TxToolbarEntry* entry = FindEntry(command);
    if (entry == nullptr || entry->style != EToolbarEntryStyle::Check || !entry->enabled)
        return;
    if (IsIndependentToggle(command))
    {
        SetChecked(command, !entry->checked);
        return;
    }
    // A group button that is already checked stays checked when pressed, so a press cannot leave
    // the group with none chosen.
    UncheckOtherButtons(command);
    SetChecked(command, true);
}

TxToolbarEntry* CTxEditorToolBarModel::FindEntry(std::uint32_t command)
{
    const int index = CommandToIndex(command);
    // Do not keep the pointer while entries are added, as growing m_Entries may move them.
    return index < 0 ? nullptr : &m_Entries[static_cast<std::size_t>(index)];
}

void CTxEditorToolBarModel::SetChecked(std::uint32_t command, bool checked)
{
    if (TxToolbarEntry* entry = FindEntry(command))
        entry->checked = checked;
}

void CTxEditorToolBarModel::SetEnabled(std::uint32_t command, bool enabled)
{
    if (TxToolbarEntry* entry = FindEntry(command))
        entry->enabled = enabled;
}

void CTxEditorToolBarModel::ShowButton(std::uint32_t command, bool show)
{
    if (TxToolbarEntry* entry = FindEntry(command))
        entry->hidden = !show;
}

bool CTxEditorToolBarModel::IsChecked(std::uint32_t command) const
{
    const int index = CommandToIndex(command);
    return index >= 0 && m_Entries[static_cast<std::size_t>(index)].checked;
}

} // namespace editor
