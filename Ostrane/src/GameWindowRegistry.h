// Link between in-game windows and the game modules that show them, inside the library only.
#pragma once

class CZelGameModule;
class CZelGameWnd;

// Every live game module forgets the window: it leaves the window list, and hover, focus, modal
// and tracking state that name it are cleared. Called by a window's destructor.
void zelForgetGameWindow(CZelGameWnd* window);

// Game modules enter and leave the set that zelForgetGameWindow walks.
void zelRegisterGameModule(CZelGameModule* module);
void zelUnregisterGameModule(CZelGameModule* module);
