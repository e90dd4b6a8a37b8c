#pragma once
// Reads a child's output pipe line by line through an 8 KiB buffer. Lines of
// any length are read whole (up to a 64 MiB bound); a longer line, a read
// error or invalid UTF-8 ends the output. Once the child has exited, what is
// left in the pipe is read and the output ends even when a stray process still
// holds the pipe open.
#include <functional>
#include <string>

namespace zarn {

class LineReader {
 public:
  static constexpr size_t kBufferSize = 8192;
  static constexpr size_t kMaxLine = 64u << 20;

  // exit_fd becomes readable when the child ends (-1: none, then the pipe is
  // looked at now and then); child_exited reaps it and says whether it ended.
  LineReader(int fd, int exit_fd, std::function<bool()> child_exited, size_t max_line = kMaxLine);
  // The next line without its "\n"; false at the end of the output.
  bool next(std::string& line);
  // Whether a whole next line is already read in, so next() answers at once.
  bool line_waiting() const;
  // Reads and drops everything up to the end of the output.
  void skip_all();

 private:
  bool fill();
  int fd_;
  int exit_fd_;
  size_t max_line_;
  std::function<bool()> child_exited_;
  char buffer_[kBufferSize];
  size_t begin_ = 0, end_ = 0;
  bool exited_ = false;
  bool done_ = false;
};

}  // namespace zarn
