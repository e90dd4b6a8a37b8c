// What identifies a chief-of-staff session: what in its configuration calls for a new process.
#include "runtime/quenby_key.h"

#include <sys/stat.h>

#include <cstdio>

#include "agents/agent_bases.h"
#include "agents/agent_command_line.h"
#include "store/records.h"
#include "support/failure_note.h"

namespace zarn {

namespace {

// Callers pass only 13, 16, 17, 21 and 32, so the right shift by 64 - b stays within 1..63 and is
// defined.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Four 64-bit state words. Each 8-byte message word gets one round through absorb, and siphash13
// ends with three more rounds.
struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
                v3 = 0x7465646279746573ULL;
  void round() {
    // The round as SipHash states it, in its four lines.
    // clang-format off
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    // clang-format on
  }
  // The word is mixed into v3 before the round and into v0 after it, so every byte of input passes
  // through one compression round.
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Gives the tool server script's modification time in nanoseconds as decimal text: 12 s and 5 ns
// give "12000000005". Touching the script therefore changes the session key. The text is empty
// when the path cannot be found or stat fails.
std::string script_time_text(AgentSupervisor& supervisor) {
  try {
    auto script = mcp_server_script(supervisor.tool_context());
    struct stat st {};
    if (::stat(script.c_str(), &st) != 0) return "";
    return std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                          st.st_mtim.tv_nsec);
  } catch (...) {
    return "";  // a tool server that is missing stops the session's start, which says so
  }
}

// Gives an empty object when the record is missing, is not an object, or cannot be read; only the
// read failure is noted.
json stored_quenby_agent(AgentSupervisor& supervisor) {
  try {
    auto doc = get_doc(*supervisor.store, kAgents, "quenby");
    if (doc && doc->is_object()) return *doc;
  } catch (...) {
    note_failure("read Quenby's agent for the session key");
  }
  return json::object();
}

}  // namespace

std::uint64_t siphash13(std::string_view bytes) {
  SipState s;  // both keys zero: the initial words are the constants alone
  const size_t n = bytes.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    // Assembles the word little-endian: the byte at i becomes the lowest eight bits.
    for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(bytes[i + k]);
    s.absorb(m);
  }
  // The length mod 256 goes in the top byte, with the 0 to 7 leftover bytes below it; for 10 bytes
  // that is (10 << 56) | b8 | b9 << 8.
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xff) << 56;
  for (size_t k = 0; i + k < n; ++k)
    last |= std::uint64_t{static_cast<unsigned char>(bytes[i + k])} << (8 * k);
  s.absorb(last);
  // Finalisation flips the low byte of v2 and runs three rounds before folding the four words into
  // one.
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// Joins the fields with '|'. Model and account are JSON-dumped, so an absent one shows as null and
// never collides with the string "null". Any change in these fields makes send_to_quenby_session
// replace the running process.
std::string quenby_session_key(AgentSupervisor& supervisor) {
  json agent = stored_quenby_agent(supervisor);
  json effective = effective_agent_config(agent);
  std::string prompt = agent_system_prompt(agent, std::nullopt);
  auto model = opt_text(effective, "model");
  auto account = opt_text(agent, "accountId");
  // Up to 16 lowercase hex digits, with no leading zeros, plus the terminating NUL.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%llx",
                static_cast<unsigned long long>(siphash13(prompt + '\xff')));
  return std::to_string(prompt.size()) + "|" + dump(model ? json(*model) : json(nullptr)) + "|" +
         dump(account ? json(*account) : json(nullptr)) + "|" + script_time_text(supervisor) + "|" +
         hash;
}

}  // namespace zarn
