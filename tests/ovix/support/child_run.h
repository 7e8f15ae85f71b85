#pragma once
// Work run in a fresh child process, for tests of what a call costs in memory.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace ovix {
namespace test {

// work() run in a fresh child process: the bytes it answers and the growth of the child's peak
// resident size in KiB, which nothing before work has raised.  ok is false when the child failed.
struct ChildRun {
  bool ok = false;
  std::vector<unsigned char> answer;
  long grown_kib = -1;
};

template <class F>
ChildRun in_child(F&& work) {
  ChildRun run;
  int channel[2];
  if (pipe(channel) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    // The answer's size, the answer, then the growth of the peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_maxrss;
    const std::vector<unsigned char> answer = work();
    getrusage(RUSAGE_SELF, &usage);
    const long grown = usage.ru_maxrss - before;
    const size_t size = answer.size();
    const bool sent = write(channel[1], &size, sizeof size) == ssize_t(sizeof size) &&
                      write(channel[1], answer.data(), size) == ssize_t(size) &&
                      write(channel[1], &grown, sizeof grown) == ssize_t(sizeof grown);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  auto receive = [&](void* to, size_t n) {
    size_t got = 0;
    while (got < n) {
      const ssize_t k = read(channel[0], static_cast<char*>(to) + got, n - got);
      if (k <= 0) break;
      got += size_t(k);
    }
    return got == n;
  };
  size_t size = 0;
  bool complete = receive(&size, sizeof size) && size < (size_t(1) << 20);
  if (complete) run.answer.resize(size);
  complete = complete && receive(run.answer.data(), size) && receive(&run.grown_kib, sizeof run.grown_kib);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.ok = complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace test
}  // namespace ovix
