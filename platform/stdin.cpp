#include "platform/stdin.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int input_descriptor = 0;

int StdinReadable() {
  pollfd request = {input_descriptor, POLLIN, 0};
  int ready;
  do {
    ready = poll(&request, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // A poll that fails cannot promise a blocking read; let the read report it.
  if (ready < 0) return STDIN_ENDED;
  if (ready == 0) return STDIN_EMPTY;
  // A pipe whose writer has gone keeps POLLIN while bytes remain.
  if (request.revents & POLLIN) return STDIN_READABLE;
  return STDIN_ENDED;
}

namespace {

constexpr int OUTPUT_DESCRIPTOR = 1;

// Reported for the output whatever events were asked for.
bool OutputGone(const pollfd& output) { return (output.revents & (POLLERR | POLLHUP)) != 0; }

}  // namespace

void WaitForStdin() {
  pollfd requests[2] = {{input_descriptor, POLLIN, 0}, {OUTPUT_DESCRIPTOR, 0, 0}};
  nfds_t count = 2;
  for (;;) {
    const int ready = poll(requests, count, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;  // the read that follows reports the failure
    }
    // A closed output descriptor is not watched: it would wake every poll.
    if (count == 2 && (requests[1].revents & POLLNVAL)) {
      count = 1;
      continue;
    }
    if (requests[0].revents != 0 || (count == 2 && OutputGone(requests[1]))) return;
  }
}

int StdoutLost() {
  pollfd request = {OUTPUT_DESCRIPTOR, 0, 0};
  int ready;
  do {
    ready = poll(&request, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && OutputGone(request);
}

int StdinIsTerminal() { return isatty(input_descriptor); }

int ReadStdin(char* buffer, int size) {
  if (size <= 0) return -1;
  ssize_t count;
  do {
    count = read(input_descriptor, buffer, size_t(size));
  } while (count < 0 && errno == EINTR);
  return count < 0 ? -1 : int(count);
}
