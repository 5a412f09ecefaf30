/*
 * Draws one spinner frame at row 1, column 80, at most once per kSpinnerStep.
 */
#include "vantsw/ui/spinner.h"

#include "vantsw/ui/screen_state.h"

void Spinner::Turn() {
  const auto now = Screen().now();
  if (drawn_ && now - last_ < kSpinnerStep) return;
  const char frame[2] = {frames_[step_++ % 4], '\0'};
  PutText(frame, 1, 80, 1, ' ', 0);
  drawn_ = true;
  last_ = now;
}
