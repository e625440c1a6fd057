#pragma once

#include <string>

// Whether a URL's host names this machine or a private network, judged from the text alone
// (no name is looked up): "localhost" and the names below it; IPv4 127/8, 10/8, 172.16/12,
// 192.168/16, 169.254/16 and 0/8 (which reaches this machine), in any form the system's
// resolver takes as an address ("127.1", "0x7f.0.0.1", "2130706433"); IPv6 in brackets
// "[::1]", "[::]", fc00::/7, fe80::/10 and such IPv4 addresses mapped into IPv6. A host in
// brackets that is not an IPv6 address counts as local: it cannot be judged.
bool IsLocalHost(const std::string& host);
