#pragma once

// The tree walk needs no Qt, so the extension host shares it from the core.
#include "core/ProcessTree.h"
