// Precompiled once for every test program that builds windows: the shared Qt Widgets
// headers and GoogleTest with the standard headers the tests use most.
#pragma once

#include "QtWidgetsPch.h"
#include "TestPch.h"
