#pragma once
// pm-demo --layout: the viewer's window layout with its toolbar, run until it quits.
#include "platform/pm/pm.h"

void RunLayoutDemo(HAB hab);
