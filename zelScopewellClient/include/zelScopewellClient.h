/* Sending side of the graph viewer: plain C functions that write drawing messages to a
 * running Scopewell viewer over TCP (127.0.0.1, port 17702).
 *
 * The library keeps no state: the caller holds the connection as a socket number and
 * passes it to every call. Calls on one socket from several threads must be serialised
 * by the caller, or their frames interleave. */
#ifndef ZEL_SCOPEWELL_CLIENT_H
#define ZEL_SCOPEWELL_CLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SCW_API __attribute__((visibility("default")))

/* Message types understood by the viewer. */
enum {
  SCW_MSG_NOP = 1,
  SCW_MSG_CLEAR = 2,
  SCW_MSG_GFX_CMD = 6,
  SCW_MSG_EXIT = 7,
  SCW_MSG_SET_TAG = 8,
  SCW_MSG_REMOVE_TAG = 9,
  SCW_MSG_RECORD = 10,
  SCW_MSG_REPLAY = 11,
  SCW_MSG_SYNC = 12,
  SCW_MSG_PAUSE = 13
};

#define SCW_DEFAULT_PORT 17702
/* Bit 31 of an argument's size word: the viewer passes a pointer to the data. */
#define SCW_ARG_POINTER 0x80000000u
/* Drawing-command flag: run once on arrival instead of keeping it in the display list. */
#define SCW_FLAG_RUN_ONCE 1u

/* Connects to the viewer on the local host. Returns the socket, or -1. */
SCW_API int scw_connect(void);

/* Closes the socket; returns the result of the close. */
SCW_API int scw_disconnect(int sock);

/* Sends one frame: type, length, then the payload (when not null and length is not 0).
 * Returns 0, or -1 when the socket is -1 or any send fails. */
SCW_API int scopewellsendmsg(int sock, uint32_t type, const void* payload, uint32_t length);

/* Sends one drawing command (message type 6) naming an OpenGL or GLU function, or one of
 * "SCW_DrawSpheres", "SCW_DrawPlanes", "SCW_Print". After count come count pairs of
 * (uint32_t size word, const void* data); bit 31 of the size word asks the viewer to pass
 * a pointer to the data. Always returns 0. */
SCW_API int scw_gfx_cmd(int sock, const char* name, uint32_t flags, uint32_t count, ...);

/* Removes every drawing command from the viewer's display list. Returns 0 or -1. */
SCW_API int scw_clear(int sock);

/* Sets the colour of the lines that follow ("glColor4fv"). Always returns 0. */
SCW_API int scw_set_color(int sock, float red, float green, float blue, float alpha);

/* Adds a line from (x1, y1, z1) to (x2, y2, z2) to the display list. Always returns 0. */
SCW_API int scw_line(int sock, float x1, float y1, float z1, float x2, float y2, float z2);

#ifdef __cplusplus
}
#endif

#endif
