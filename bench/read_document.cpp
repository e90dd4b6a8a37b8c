// Reads one document file as read_document would, several times, and prints
// the best time and the process's peak memory: "<seconds> <peak KiB> <chars>".
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "documents/document_text.h"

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
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    std::string text = zarn::documents::document_to_text(argv[1], bytes);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    chars = text.size();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %ld %zu\n", best, usage.ru_maxrss, chars);
  return 0;
}
