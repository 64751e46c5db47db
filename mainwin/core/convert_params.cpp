/*
 * Carries the move/rotate dialog's values between the display record and a MOVE_ROTATE_VALUES, one
 * function each way, so the dialog opens with the record's values and its result is written back.
 * The eight extra values keep one fixed order in both directions.
 */
#include "mainwin/core/convert_params.h"

MOVE_ROTATE_VALUES move_rotate_values_of(const Tdisp_status& d, int mode) {
  MOVE_ROTATE_VALUES v;
  v.mode = mode;
  // Any unit but 2 is read as 1, so 0 or 3 both become 1.
  v.dot_mode = d.CONV_UNIT == 2 ? 2 : 1;
  v.move_x = d.COPY_IX;
  v.move_y = d.COPY_IY;
  v.move_z = d.COPY_IZ;
  v.move_count = d.COPY_TIMES_M;
  v.center_x = d.COPY_CX;
  v.center_y = d.COPY_CY;
  v.angle = d.COPY_IA;
  v.rotate_count = d.COPY_TIMES_R;
  v.extra = {d.AP_LENGTH_1, d.AP_LENGTH_2, d.AP_SOKUDO_1, d.AP_SOKUDO_2,
             d.AP_ANGLE_2,  d.JOINT_SOKUDO, d.JOINT_GAP,  d.POSITIONING_Z};
  return v;
}

void take_move_rotate_values(Tdisp_status& d, const MOVE_ROTATE_VALUES& v) {
  d.CONV_UNIT = v.dot_mode == 2 ? 2 : 1;
  d.COPY_IX = v.move_x;
  d.COPY_IY = v.move_y;
  d.COPY_IZ = v.move_z;
  d.COPY_TIMES_M = v.move_count;
  d.COPY_CX = v.center_x;
  d.COPY_CY = v.center_y;
  d.COPY_IA = v.angle;
  d.COPY_TIMES_R = v.rotate_count;
  d.AP_LENGTH_1 = v.extra[0];
  d.AP_LENGTH_2 = v.extra[1];
  d.AP_SOKUDO_1 = v.extra[2];
  d.AP_SOKUDO_2 = v.extra[3];
  d.AP_ANGLE_2 = v.extra[4];
  d.JOINT_SOKUDO = v.extra[5];
  d.JOINT_GAP = v.extra[6];
  d.POSITIONING_Z = v.extra[7];
}
