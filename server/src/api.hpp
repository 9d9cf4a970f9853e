#pragma once
// The server's answers, apart from the sockets: a call goes in, a reply comes out, so tests
// and the fuzzer drive the same code as the HTTP listener.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "store.hpp"

namespace httplib {
class Server;
}

namespace sfs {

// The protocols this server speaks ("SF-Protocol" header, GET /v1/meta).
inline constexpr int kProtocol = 1;
inline constexpr size_t kMaxBody = 256 * 1024;

struct Call {
  std::string method;         // "GET" or "POST"
  std::string path;           // without the query
  std::string body;
  std::string authorization;  // the Authorization header, or empty
  std::string protocol;       // the SF-Protocol header, or empty (taken as 1)
  std::string remote;         // the caller's address, for rate limits
  std::string ifMatch;        // the If-Match header, or empty
};

struct Reply {
  int status = 200;
  std::string body;  // JSON
};

struct ApiOptions {
  // Requests a second (and the burst) allowed from one address; 0 turns the limit off.
  double ratePerSecond = 500, rateBurst = 1000;
  // Device registration and token requests a second from one address.
  double authPerSecond = 5, authBurst = 50;
  int tokenSeconds = 900;
  // Events one upload may carry.
  size_t maxEventsPerBatch = 100;
  // Save revisions kept per account and game.
  int savesKept = 10;
  int linkCodeSeconds = 600;
  // Link code tries one device may make in a minute.
  int linkTriesPerMinute = 5;
  std::function<int64_t()> now;  // seconds since the epoch; null: the system clock
};

// Token buckets per address. Bounded: the table is cleared when it grows past kMaxEntries.
class RateLimiter {
 public:
  static constexpr size_t kMaxEntries = 10000;
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
  bool Allow(const std::string& who);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double rate_, burst_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
};

class Api {
 public:
  Api(SaveStore& store, ApiOptions o = {});
  // Never throws: a store failure answers 500.
  Reply Handle(const Call& call);
  // Serves Handle() on `server` (any method and path; bodies over kMaxBody answer 413).
  void Mount(httplib::Server& server);

 private:
  Reply Route(const Call& call);
  Reply Meta();
  Reply Config();
  Reply RegisterDevice(const Call& call);
  Reply Token(const Call& call);
  Reply Track(const Call& call);
  Reply LevelCounts(const std::string& game, const std::string& level);
  Reply Events(const Call& call);
  Reply Me(const Call& call);
  Reply NewLinkCode(const Call& call);
  Reply Link(const Call& call);
  Reply LookUpSave(const Call& call, const std::string& user, const std::string& game);
  Reply Upload(const Call& call);
  // The device of the call's bearer token, or the 401 reply.
  std::optional<std::string> Authorized(const Call& call);
  // A posted record: the caller's device, the body, and its checked user and game ids.
  struct Posted;
  // Fills `out`, or gives the reply that refuses the call (401, 400).
  std::optional<Reply> ReadPosted(const Call& call, Posted& out);
  int64_t Now() const;

  SaveStore& store_;
  ApiOptions opts_;
  RateLimiter general_, auth_;
};

// True for a level id the game can send: 1-10 (challenge) or 90001-90402.
bool IsLevelId(int64_t id);

// The revision an If-Match header names ("3" or "\"3\""), or -1 when it names none.
int64_t IfMatchRevision(const std::string& header);

// The length of a link code; its letters are those of RandomCode.
inline constexpr size_t kLinkCodeLength = 8;

}  // namespace sfs
