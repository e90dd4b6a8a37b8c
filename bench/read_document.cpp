// Reads one document file as read_document would, several times, and prints
// the best time, the program's peak memory, the characters read and the peak
// before the file was opened: "<seconds> <peak KiB> <chars> <peak before KiB>",
// then, when the read ends in a sentence, that sentence on a line of its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "documents/document_text.h"
#include "support/user_error.h"

namespace {

// The peak of this program's own memory: the resource usage's maximum would
// carry the peak of whatever process started it.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_read_document FILE [ROUNDS]\n");
    return 2;
  }
  const long before_kib = peak_kib();
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  double best = 1e9;
  std::size_t chars = 0;
  std::string sentence;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    try {
      chars = zarn::documents::document_to_text(argv[1], bytes).size();
    } catch (const zarn::UserError& e) {
      sentence = e.what();
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  std::printf("%.6f %ld %zu %ld\n", best, peak_kib(), chars, before_kib);
  if (!sentence.empty()) std::printf("%s\n", sentence.c_str());
  return 0;
}
