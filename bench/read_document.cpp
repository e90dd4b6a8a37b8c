// Reads one document file as read_document would, several times, and prints
// the best time and the program's peak memory: "<seconds> <peak KiB> <chars>",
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

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_read_document FILE [ROUNDS]\n");
    return 2;
  }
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
  // The peak of this program's own memory: the resource usage's maximum
  // would carry the peak of whatever process started it.
  long peak_kib = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_kib = std::atol(line.c_str() + 6);
  std::printf("%.6f %ld %zu\n", best, peak_kib, chars);
  if (!sentence.empty()) std::printf("%s\n", sentence.c_str());
  return 0;
}
