// A toolbar: buttons in display order, not referenced.
#include "TxButton.h"

// Keeps an ordered list of plain button pointers, where position decides the display order and
// gaps are ordinary buttons without an image. Removing a button hands its pointer back without
// releasing it.
CTxToolbar::CTxToolbar(const char* caption, std::uint32_t supportedUIs) : m_nSupportedUIs(supportedUIs)
{
    if (caption != nullptr)
        SetName(caption);
}

CTxToolbar::~CTxToolbar() = default;

std::uint32_t CTxToolbar::GetSupportedUIs()
{
    return m_nSupportedUIs;
}

void CTxToolbar::AddEmptySpace(std::int32_t width, std::int32_t position)
{
    CTxButton* space = new CTxButton();
    // SetWidth ignores negative widths, leaving the button's default.
    space->SetWidth(width);
    AddButton(space, position);
}

void CTxToolbar::AddButton(CTxButton* button, std::int32_t position)
{
    if (button == nullptr)
        return;
    // With three buttons, position 1 inserts before the second, while -1 or 3 appends.
    if (position < 0 || static_cast<std::size_t>(position) >= m_Buttons.size())
        m_Buttons.push_back(button);
    else
        m_Buttons.insert(m_Buttons.begin() + position, button);
}

CTxButton* CTxToolbar::RemoveButton(std::int32_t index)
{
    // GetButton checks the range, so erase gets a valid index.
    CTxButton* button = GetButton(index);
    if (button != nullptr)
        m_Buttons.erase(m_Buttons.begin() + index);
    // Swapping with an empty vector also frees the storage.
    if (m_Buttons.empty())
        std::vector<CTxButton*>().swap(m_Buttons);
    return button;
}

std::int32_t CTxToolbar::GetButtonCount()
{
    return static_cast<std::int32_t>(m_Buttons.size());
}

CTxButton* CTxToolbar::GetButton(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_Buttons.size())
        return nullptr;
    return m_Buttons[static_cast<std::size_t>(index)];
}
