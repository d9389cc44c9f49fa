#pragma once

// Letter case lives with the other text operations; this header keeps its old include path.
#include "core/records/text_ops.h"
