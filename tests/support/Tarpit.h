#pragma once

#include <memory>
#include <string>

namespace testsupport {

// A web server on 127.0.0.1 that answers every GET with status 200 and then drips its
// body, one byte a second, for as long as the client stays: a server that never
// finishes and never quite stalls. Its drips end at once when it goes.
class Tarpit {
public:
    Tarpit();
    ~Tarpit();
    Tarpit(const Tarpit&) = delete;
    Tarpit& operator=(const Tarpit&) = delete;

    bool ready() const;
    std::string Root() const;
    // Requests whose path begins with `pathPrefix` that have arrived (each is being
    // dripped to, or was).
    int Requests(const std::string& pathPrefix = "/") const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace testsupport
