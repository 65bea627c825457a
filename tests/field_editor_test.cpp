#include <gtest/gtest.h>

#include "console/memory_console.h"
