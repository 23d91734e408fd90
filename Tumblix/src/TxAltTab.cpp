/*
 * Calls the handler on release: Tab with Alt still held, or either key after a recorded Alt+Tab
 * press.
 */
#include "TxAltTab.h"

void CTxAltTabFilter::OnKey(ETxAltTabKey key, bool down, bool altHeld)
{
    if (down)
    {
        if (key == TX_KEY_TAB && altHeld)
            m_bAltTab = true;
        return;
    }
    const bool altKey = key == TX_KEY_LEFT_ALT || key == TX_KEY_RIGHT_ALT;
    if ((key == TX_KEY_TAB && altHeld) || ((key == TX_KEY_TAB || altKey) && m_bAltTab))
    {
        // Cleared so the Alt release after Tab's calls nothing.
        m_bAltTab = false;
        if (m_fnHandle)
            m_fnHandle();
    }
}
