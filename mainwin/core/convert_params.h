// The move/rotate values of the copy-outs, kept in the display record. No Qt here.
#pragma once
#include "mainwin/core/small_dialogs.h"
#include "tooling/core/disp_status.h"

// The move/rotate dialog's values from the display record for a mode, and back.
MOVE_ROTATE_VALUES move_rotate_values_of(const Tdisp_status& d, int mode);
void take_move_rotate_values(Tdisp_status& d, const MOVE_ROTATE_VALUES& v);
