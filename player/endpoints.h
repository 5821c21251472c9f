#pragma once

#include <QString>
#include <vector>

namespace player {

// A DevTools endpoint to play at, and how many scripts it takes at once.
struct Endpoint {
    QString address;
    int capacity = 0;  // 0: none given (see effectiveCapacities)
};

// Reads "URL" or "URL capacity=N": an address never holds white space, so
// the capacity cannot be mistaken for part of it. The address must be an
// http, https, ws or wss URL with a host; N is 1 to 64. `error` says what is
// wrong, without repeating the address (it may hold a token).
bool parseEndpoint(const QString& text, Endpoint& endpoint, QString& error);

// Reads an endpoints file: one endpoint a line as parseEndpoint() takes it;
// blank lines and lines starting with "#" are skipped. A bad line is an
// error "FILE:LINE: what is wrong"; a file without any endpoint is one too.
bool readEndpointsFile(const QString& path, std::vector<Endpoint>& endpoints, QString& error);

// How many scripts each endpoint takes at once when at most `jobs` play in
// all: the capacity given, else 1; a single endpoint without a capacity
// takes all `jobs`, as a lone --connect always did.
std::vector<int> effectiveCapacities(const std::vector<Endpoint>& endpoints, int jobs);

}  // namespace player
