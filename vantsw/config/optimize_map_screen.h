#pragma once
// "Optimize map": sorts and joins the working copy's map on a scratch copy,
// shows the entry counts before and after, and keeps the result only when
// the operator accepts it.

#include "vantsw/config/config_state.h"

namespace vantsw::config {

void OptimizeMapScreen(ConfigState& state);

}  // namespace vantsw::config
