// The Alt+Tab rule of the game program: a Tab pressed with Alt held, then released (or Alt
// released after it), lets the user switch away from a full-screen game once. The keys come from
// the program's keyboard watch; the window system's HandleAltTab does the switching.
#pragma once

#include <functional>

enum ETxAltTabKey
{
    TX_KEY_TAB,
    TX_KEY_LEFT_ALT,
    TX_KEY_RIGHT_ALT,
    TX_KEY_OTHER,
};

class CTxAltTabFilter
{
public:
    explicit CTxAltTabFilter(std::function<void()> handleAltTab) : m_fnHandle(std::move(handleAltTab)) {}

    // One key event: down or up, with whether Alt was held. Never swallows the key.
    void OnKey(ETxAltTabKey key, bool down, bool altHeld);
    bool IsAltTabPending() const { return m_bAltTab; }

private:
    std::function<void()> m_fnHandle;
    bool m_bAltTab = false; // Tab went down with Alt held
};
