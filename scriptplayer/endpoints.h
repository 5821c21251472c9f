#pragma once

#include <QString>
#include <vector>

#include "automation/status.h"

namespace scriptplayer {

// A DevTools endpoint to play at, and how many scripts it takes at once.
struct Endpoint {
    QString address;
    int capacity = 0;  // 0: none given (see effectiveCapacities)
};

// Reads "URL" or "URL capacity=N": an address never holds white space, so
// the capacity cannot be mistaken for part of it. The address must be an
// http, https, ws or wss URL with a host; N is 1 to 64. A failure says what
// is wrong, without repeating the address (it may hold a token).
automation::Result<Endpoint> parseEndpoint(const QString& text);

// Reads an endpoints file: one endpoint a line as parseEndpoint() takes it;
// blank lines and lines starting with "#" are skipped. A bad line is a
// failure "FILE:LINE: what is wrong"; a file without any endpoint is one too.
automation::Result<std::vector<Endpoint>> readEndpointsFile(const QString& path);

// How many scripts each endpoint takes at once when at most `jobs` play in
// all: the capacity given, else 1; a single endpoint without a capacity
// takes all `jobs`, as a lone --connect always did.
std::vector<int> effectiveCapacities(const std::vector<Endpoint>& endpoints, int jobs);

}  // namespace scriptplayer
