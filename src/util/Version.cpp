/*
 * Returns the version and product name fixed by build-time macros.
 */
#include "util/Version.h"

#include "quorvia_version.h"

std::string GetBuildVersion() { return QUORVIA_VERSION; }

std::string GetProductNameAndVersion() { return std::string(QUORVIA_PRODUCT_NAME) + " " + QUORVIA_VERSION; }
