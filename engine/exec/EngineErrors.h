// The executor's way to the message catalogue (engine/messages/Messages.h).
#pragma once

#include "engine/messages/Messages.h"
