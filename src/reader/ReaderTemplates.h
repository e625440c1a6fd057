#pragma once

#include "reader/ReaderIds.h"

// Registers templates 106 and 138 (once); returns its argument so that it can run
// inside a base-class initialiser.
int RegisterReaderTemplates(int id);
