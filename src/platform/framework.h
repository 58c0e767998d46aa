// The dialog framework: everything the program's windows are written against.
#pragma once

#include "ddx.h"
#include "dialog.h"
#include "file_dialog.h"
#include "gdi.h"
#include "menu.h"
#include "message_map.h"
#include "messages.h"
#include "win_app.h"
#include "wnd.h"
