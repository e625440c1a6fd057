#pragma once

#include <string>

// The build's four-part version, e.g. "1.0.0.1".
std::string GetBuildVersion();

// "Quorvia 1.0.0.1": the program's name and version as shown to peers and in made torrents.
std::string GetProductNameAndVersion();
