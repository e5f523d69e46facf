#pragma once
// Internal to the operating-system layer: the calling thread's message
// endpoint (see apithread.h, thread messages).
#include <cstdint>
#include <string>

namespace apiint {

// The calling thread's system id.
std::uint32_t currentThreadId();

// Makes sure the calling thread has its endpoint; false when it could not be
// made (messages to this thread then fail).
bool msgEndpointEnsure();

// Closes the calling thread's endpoint (a thread's last act).
void msgEndpointClose();

// The socket path of a thread's endpoint; empty when it cannot be formed.
std::string msgEndpointPath(std::uint32_t tid);

}  // namespace apiint
