-------------------------------------------------------------------------------
-- Game commands
-- Command values less than zero are reserved for internal use.
-------------------------------------------------------------------------------
TXG_CMD_BASE = -32768
TXG_CMD_NULL = TXG_CMD_BASE + 0
TXG_CMD_FWD = TXG_CMD_BASE + 1
TXG_CMD_BACK = TXG_CMD_BASE + 2
TXG_CMD_LEFT = TXG_CMD_BASE + 3
TXG_CMD_RIGHT = TXG_CMD_BASE + 4
TXG_CMD_FWD_LEFT = TXG_CMD_BASE + 5
TXG_CMD_FWD_RIGHT = TXG_CMD_BASE + 6
TXG_CMD_BACK_LEFT = TXG_CMD_BASE + 7
TXG_CMD_BACK_RIGHT = TXG_CMD_BASE + 8
TXG_CMD_NEXT_CHECKPOINT = TXG_CMD_BASE + 9
TXG_CMD_PREV_CHECKPOINT = TXG_CMD_BASE + 10
TXG_CMD_OVERVIEW = TXG_CMD_BASE + 11
TXG_CMD_ROTATE_LEFT = TXG_CMD_BASE + 12
TXG_CMD_ROTATE_RIGHT = TXG_CMD_BASE + 13
TXG_CMD_ZOOM = TXG_CMD_BASE + 14
TXG_CMD_ZOOM_IN = TXG_CMD_BASE + 15
TXG_CMD_ZOOM_OUT = TXG_CMD_BASE + 16
TXG_CMD_TRACKBALL = TXG_CMD_BASE + 17
TXG_CMD_ANCHOR = TXG_CMD_BASE + 18
TXG_CMD_PRIMARY = TXG_CMD_BASE + 19
TXG_CMD_SECONDARY = TXG_CMD_BASE + 20
TXG_CMD_MOVE_OBJECT = TXG_CMD_BASE + 21
TXG_CMD_SPIN_OBJECT = TXG_CMD_BASE + 22
TXG_CMD_TOPPLE_DOMINO_BY_VERTEX = TXG_CMD_BASE + 23
TXG_CMD_TOPPLE_DOMINO_BY_IMPULSE = TXG_CMD_BASE + 24
TXG_CMD_SPIN_CANCEL = TXG_CMD_BASE + 25
TXG_CMD_SPIN_45 = TXG_CMD_BASE + 26
TXG_CMD_SPIN_90 = TXG_CMD_BASE + 27
TXG_CMD_SPIN_135 = TXG_CMD_BASE + 28
TXG_CMD_SPIN_180 = TXG_CMD_BASE + 29
TXG_CMD_SPIN_225 = TXG_CMD_BASE + 30
TXG_CMD_SPIN_270 = TXG_CMD_BASE + 31
TXG_CMD_SPIN_315 = TXG_CMD_BASE + 32
TXG_CMD_ADD_TOYBOX_ITEM = TXG_CMD_BASE + 33

-------------------------------------------------------------------------------
-- Pop-up menu items
-- Item values less than zero are reserved for internal use.
-------------------------------------------------------------------------------
TXG_POPUP_BASE = -32768
TXG_POPUP_NULL = TXG_POPUP_BASE + 0
TXG_POPUP_DISABLED_ITEM = TXG_POPUP_BASE + 1
TXG_POPUP_CANCEL = TXG_POPUP_BASE + 2
TXG_POPUP_MOVE = TXG_POPUP_BASE + 3
TXG_POPUP_SPIN = TXG_POPUP_BASE + 4
TXG_POPUP_TOPPLE = TXG_POPUP_BASE + 5
TXG_POPUP_SPIN_CANCEL = TXG_POPUP_BASE + 6
TXG_POPUP_SPIN_45 = TXG_POPUP_BASE + 7
TXG_POPUP_SPIN_90 = TXG_POPUP_BASE + 8
TXG_POPUP_SPIN_135 = TXG_POPUP_BASE + 9
TXG_POPUP_SPIN_180 = TXG_POPUP_BASE + 10
TXG_POPUP_SPIN_225 = TXG_POPUP_BASE + 11
TXG_POPUP_SPIN_270 = TXG_POPUP_BASE + 12
TXG_POPUP_SPIN_315 = TXG_POPUP_BASE + 13
TXG_POPUP_MORE_INFO = TXG_POPUP_BASE + 14

-------------------------------------------------------------------------------
-- Standard domino size
-------------------------------------------------------------------------------
STANDARD_DOMINO_WIDTH = 2.51
STANDARD_DOMINO_LENGTH = 1.00
STANDARD_DOMINO_HEIGHT = 5.01

-------------------------------------------------------------------------------
-- Topple states
-------------------------------------------------------------------------------
TXTS_NOT_A_TOPPLE_LINK = -1
TXTS_UNTOUCHED = 0
TXTS_FALLING = 1
TXTS_AT_REST = 2

-------------------------------------------------------------------------------
-- End-game parameters
-------------------------------------------------------------------------------
TX_ENDGAME_LOSE = 0
TX_ENDGAME_WIN = 1

-------------------------------------------------------------------------------
-- Button parameters of command events
-------------------------------------------------------------------------------
TX_PRIMARY_BUTTON = 0
TX_SECONDARY_BUTTON = 1
TX_TERTIARY_BUTTON = 2

-------------------------------------------------------------------------------
-- Results of button command handlers
-------------------------------------------------------------------------------
TX_DEFAULT = 0
TX_DO_NOTHING = 1

-------------------------------------------------------------------------------
-- Parrot names
-------------------------------------------------------------------------------
TX_PARROT_NAME0 = "Pimento"
TX_PARROT_NAME1 = "Rufio"
TX_PARROT_NAME2 = "Kestra"
TX_PARROT_NAME3 = "Biscuit"
TX_PARROT_NAME4 = "Tamsin"
TX_PARROT_NAME5 = "Juniper"

-------------------------------------------------------------------------------
-- Laser behaviours
-------------------------------------------------------------------------------
TX_LASER_BLOCK = 0
TX_LASER_REFLECT = 1
TX_LASER_TRANSPARENT = 2

-------------------------------------------------------------------------------
-- PlaySound flags
-------------------------------------------------------------------------------
TX_PLAYSOUND_NONE = 0
TX_PLAYSOUND_LOOP = 1
