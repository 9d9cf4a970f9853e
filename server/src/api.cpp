/*
 * Answers the game's server calls: device registration, tokens, tracking, events, account links
 * and saves. Mount turns GET and POST requests into a Call, Handle applies the protocol, size and
 * rate checks, and Route picks the endpoint from the method and path parts. A device registers for
 * a secret, trades it for a token, and the endpoints that need a caller turn that token back into
 * the device. Tracking belongs to the device, while saves belong to the account, which linked
 * devices share. Lasting records live in the SaveStore; the Api itself holds the options and two
 * rate limiters.
 */
#include "api.hpp"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <ctime>
#include <optional>

#include "crypto.hpp"
#include "engine/net/json_bounds.hpp"
#include "game/services/remote/remote_keys.hpp"

namespace sfs {

using nlohmann::json;
using eng::net::IsSafeSegment;

namespace {

Reply Answer(int status, json body) { return Reply{status, body.dump()}; }
Reply Message(int status, const std::string& text) { return Answer(status, json{{"message", text}}); }

// Request bodies are small records: a shallow, short document or nothing.
const eng::net::JsonLimits kBodyLimits{kMaxBody, 4, 1024};

// Text that does not parse, a document past the limits and a JSON value that is not an object all
// come back as nothing, so callers have one refusal to write.
std::optional<json> BodyObject(const Call& call) {
  auto j = eng::net::ReadJson(call.body, kBodyLimits);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// A text member that is a safe segment, or nothing.
std::optional<std::string> Segment(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  if (!IsSafeSegment(s)) return std::nullopt;
  return s;
}

// Starts at 1 to step over the leading slash: "/v1/me" gives "v1" and "me". A trailing slash adds
// an empty last part, so "/v1/me/" has three parts and matches no route. A path without a leading
// slash gives no parts.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 1;
  if (path.empty() || path[0] != '/') return {};
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

std::string IsoTime(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool IsLinkCode(const std::string& code) {
  if (code.size() != kLinkCodeLength) return false;
  for (char c : code)
    if (!((c >= 'A' && c <= 'Z' && c != 'I' && c != 'O') || (c >= '2' && c <= '9'))) return false;
  return true;
}

}  // namespace

// Reads the revision with or without its quotes, so 12 and "12" both give 12. Anything else, such
// as an empty header or a weak tag like W/"3", gives -1. The limit of 15 digits keeps the sum far
// from overflowing 64 bits.
int64_t IfMatchRevision(const std::string& header) {
  std::string_view v = header;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (v.empty() || v.size() > 15) return -1;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool IsLevelId(int64_t id) { return (id >= 1 && id <= 10) || (id >= 90001 && id <= 90402); }

// A token bucket per caller: it starts full at the burst size, refills with time and pays one
// token per allowed call. With a rate of 2, a bucket at 0.4 holds 1.4 half a second later, so the
// call passes and leaves 0.4. A rate of zero or less turns the limit off.
bool RateLimiter::Allow(const std::string& who) {
  if (rate_ <= 0) return true;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Bounds the memory: when the table is full and a new caller arrives, all buckets are dropped,
  // and everyone starts again with a full burst.
  if (buckets_.size() >= kMaxEntries && !buckets_.count(who)) buckets_.clear();
  auto [it, fresh] = buckets_.try_emplace(who, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double dt = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + dt * rate_);
    b.at = now;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// The limiters read opts_ because o has been moved from by then. Members are initialized in the
// order of their declaration, so opts_ has to stay declared ahead of both.
Api::Api(SaveStore& store, ApiOptions o)
    : store_(store), opts_(std::move(o)), general_(opts_.ratePerSecond, opts_.rateBurst), auth_(opts_.authPerSecond, opts_.authBurst) {}

// Whole seconds since the epoch, the unit that the token and link code lifetimes are added in. A
// clock given in the options replaces the system's.
int64_t Api::Now() const {
  if (opts_.now) return opts_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The cheap refusals come first, so a wrong protocol or an oversized body spends no rate token. An
// absent protocol header is accepted. An exception from an endpoint becomes a plain 500, and its
// text goes to the log alone.
Reply Api::Handle(const Call& call) {
  try {
    if (!call.protocol.empty() && call.protocol != std::to_string(kProtocol))
      return Answer(400, {{"message", "unsupported protocol"}, {"protocols", {kProtocol}}});
    if (call.body.size() > kMaxBody) return Message(413, "body too large");
    if (!general_.Allow(call.remote)) return Message(429, "too many requests");
    return Route(call);
  } catch (const std::exception& e) {
    spdlog::error("{} {}: {}", call.method, call.path, e.what());
    return Message(500, "server error");
  }
}

// Parts are compared whole, so a known path with the wrong method falls through to the same 404 as
// an unknown path.
Reply Api::Route(const Call& call) {
  const auto p = Split(call.path);
  const bool get = call.method == "GET", post = call.method == "POST";
  if (get && p == std::vector<std::string>{"v1", "meta"}) return Meta();
  if (get && p == std::vector<std::string>{"v1", "config"}) return Config();
  if (post && p == std::vector<std::string>{"v1", "devices"}) return RegisterDevice(call);
  if (post && p == std::vector<std::string>{"v1", "auth", "token"}) return Token(call);
  if (post && p == std::vector<std::string>{"v1", "events"}) return Events(call);
  if (post && p == std::vector<std::string>{"api", "tracking"}) return Track(call);
  if (get && p.size() == 6 && p[0] == "api" && p[1] == "tracking" && p[2] == "game" && p[4] == "level")
    return LevelCounts(p[3], p[5]);
  if (get && p == std::vector<std::string>{"v1", "me"}) return Me(call);
  if (post && p == std::vector<std::string>{"v1", "link", "code"}) return NewLinkCode(call);
  if (post && p == std::vector<std::string>{"v1", "link"}) return Link(call);
  if (get && p.size() == 5 && p[0] == "datas" && p[1] == "user" && p[3] == "game") return LookUpSave(call, p[2], p[4]);
  if (post && p == std::vector<std::string>{"datas"}) return Upload(call);
  return Message(404, "not found");
}

Reply Api::Meta() {
  return Answer(200, {{"protocols", {kProtocol}}, {"server", "slate-fable-server"}, {"version", SF_SERVER_VERSION}});
}

Reply Api::Config() {
  json settings = json::object();
  // A stored setting is published only when its key has a row in the game's own table, so other
  // entries in the store stay on the server.
  for (auto& [k, v] : store_.Settings())
    if (game::remote::FindRow(k)) settings[k] = v;
  return Answer(200, {{"settings", settings}});
}

Reply Api::RegisterDevice(const Call& call) {
  // This limiter comes on top of the general one in Handle, so a registration or token call spends
  // from both.
  if (!auth_.Allow(call.remote)) return Message(429, "too many requests");
  auto body = BodyObject(call);
  if (!body) return Message(400, "expected a JSON object");
  auto id = Segment(*body, "device_id");
  if (!id) return Message(400, "device_id must be 1 to 64 of A-Z a-z 0-9 . _ -");
  // The secret is shown once; only its salted hash is kept. It is 256 random bits, so one
  // round of SHA-256 is enough: there is nothing to guess.
  const std::string secret = RandomHex(32), salt = RandomHex(16);
  // The hash covers the salt followed by the secret, and Token has to join them in the same order.
  // A device id already taken is refused, so registering again cannot replace its secret.
  if (!store_.AddDevice(*id, salt, Sha256Hex(salt + secret), Now())) return Message(409, "device already registered");
  spdlog::info("device {} registered", *id);
  return Answer(201, {{"device_id", *id}, {"secret", secret}});
}

Reply Api::Token(const Call& call) {
  if (!auth_.Allow(call.remote)) return Message(429, "too many requests");
  auto body = BodyObject(call);
  if (!body) return Message(400, "expected a JSON object");
  auto id = Segment(*body, "device_id");
  auto secret = Segment(*body, "secret");
  if (!id || !secret) return Message(400, "device_id and secret are required");
  auto known = store_.DeviceSecret(*id);
  // The stored pair is the salt and the hash. An unknown device and a wrong secret share one
  // reply, so the answer does not tell which it was.
  if (!known || !SameText(Sha256Hex(known->first + *secret), known->second)) return Message(401, "unknown device or wrong secret");
  const std::string token = RandomHex(32);
  // Only the token's hash is stored, which is why Authorized hashes what it receives before
  // looking it up.
  store_.AddToken(Sha256Hex(token), *id, Now() + opts_.tokenSeconds);
  return Answer(200, {{"token", token}, {"expires_in", opts_.tokenSeconds}});
}

// Gives the device behind the bearer token, or nothing if the header lacks the exact "Bearer "
// prefix, the token is malformed, or the store has no device for it at this time.
std::optional<std::string> Api::Authorized(const Call& call) {
  const std::string prefix = "Bearer ";
  if (call.authorization.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string token = call.authorization.substr(prefix.size());
  if (!IsSafeSegment(token)) return std::nullopt;
  return store_.TokenDevice(Sha256Hex(token), Now());
}

// The device comes from the token and is proven; the user is only what the body claims, so each
// endpoint must compare it before acting.
struct Api::Posted {
  std::string device, user, game;
  json body;
};

// Returns the refusal to send, or nothing on success, and fills out only then. Whose data it is
// stays open here: Track wants the user to be the device, Upload wants its account.
std::optional<Reply> Api::ReadPosted(const Call& call, Posted& out) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  auto body = BodyObject(call);
  if (!body) return Message(400, "expected a JSON object");
  auto user = Segment(*body, "user_id");
  auto game = Segment(*body, "game_id");
  if (!user || !game) return Message(400, "user_id and game_id must be 1 to 64 of A-Z a-z 0-9 . _ -");
  out = Posted{*device, *user, *game, std::move(*body)};
  return std::nullopt;
}

Reply Api::Track(const Call& call) {
  Posted in;
  if (auto refused = ReadPosted(call, in)) return *refused;
  if (in.user != in.device) return Message(403, "the token belongs to another device");
  auto level = in.body.find("level");
  // The order of the tests matters: get on a value of the wrong type throws, which Handle would
  // report as a 500 instead of this 400.
  if (level == in.body.end() || !level->is_number_integer() || !IsLevelId(level->get<int64_t>()))
    return Message(400, "level must be 1-10 or 90001-90402");
  auto type = in.body.find("type");
  if (type == in.body.end() || !type->is_string() || (*type != "open" && *type != "pass"))
    return Message(400, "type must be \"open\" or \"pass\"");
  // A repeated report is also answered with 200, so a client may send the same one again without
  // seeing an error.
  const bool fresh = store_.Track(in.game, level->get<int>(), in.device, type->get<std::string>(), Now());
  return Message(200, fresh ? "Tracking saved!" : "Tracking already saved!");
}

Reply Api::LevelCounts(const std::string& game, const std::string& level) {
  if (!IsSafeSegment(game) || !IsSafeSegment(level)) return Message(400, "bad path segment");
  int64_t id = 0;
  // Six digits at most keep the sum below from overflowing. Leading zeros are accepted, so "007"
  // is level 7.
  if (level.size() > 6) return Message(400, "level must be 1-10 or 90001-90402");
  for (char c : level) {
    if (c < '0' || c > '9') return Message(400, "level must be 1-10 or 90001-90402");
    id = id * 10 + (c - '0');
  }
  if (!IsLevelId(id)) return Message(400, "level must be 1-10 or 90001-90402");
  const Counts c = store_.LevelCounts(game, static_cast<int>(id));
  return Answer(200, {{"message", "Tracking game level pass/open!"}, {"pass", c.pass}, {"open", c.open}});
}

Reply Api::Events(const Call& call) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  auto body = BodyObject(call);
  if (!body) return Message(400, "expected a JSON object");
  auto list = body->find("events");
  if (list == body->end() || !list->is_array() || list->size() > opts_.maxEventsPerBatch)
    return Message(400, "events must be a list of at most " + std::to_string(opts_.maxEventsPerBatch));
  // Rows are gathered first and stored after the loop, so one bad event refuses the batch with
  // nothing of it kept.
  std::vector<std::pair<std::string, std::string>> rows;
  for (const json& e : *list) {
    if (!e.is_object()) return Message(400, "each event is an object");
    auto name = e.find("event");
    if (name == e.end() || !name->is_string() || name->get_ref<const std::string&>().empty() || name->get_ref<const std::string&>().size() > 128)
      return Message(400, "each event needs a name of 1 to 128 bytes");
    auto params = e.find("params");
    if (params != e.end() && !params->is_object()) return Message(400, "params must be an object");
    rows.emplace_back(name->get<std::string>(), params == e.end() ? "{}" : params->dump());
  }
  store_.AddEvents(*device, Now(), rows);
  return Answer(200, {{"message", "OK"}, {"stored", rows.size()}});
}

Reply Api::Me(const Call& call) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  const std::string account = store_.AccountOf(*device);
  return Answer(200, {{"id", account}, {"name", "Player " + account.substr(0, 8)}});
}

Reply Api::NewLinkCode(const Call& call) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  // Shown once and kept hashed, like a device secret; never logged.
  const std::string code = RandomCode(kLinkCodeLength);
  // The code is tied to the account, not to the device that asked, so whoever claims it joins the
  // account as a whole.
  store_.AddLinkCode(Sha256Hex(code), store_.AccountOf(*device), Now() + opts_.linkCodeSeconds);
  return Answer(201, {{"code", code}, {"expires_in", opts_.linkCodeSeconds}});
}

Reply Api::Link(const Call& call) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  // Every try counts, well-formed or not: guessing runs into the limit either way.
  if (!store_.NoteLinkTry(*device, Now(), opts_.linkTriesPerMinute)) return Message(429, "too many link code tries; wait a minute");
  auto body = BodyObject(call);
  if (!body || !body->contains("code") || !(*body)["code"].is_string()) return Message(400, "expected a code");
  std::string text = (*body)["code"].get<std::string>();
  // Lets a code be typed in lower case. It has to happen before both the check and the hash, since
  // codes are made and hashed in upper case.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A malformed code gets the same reply as one that is well formed but unknown.
  if (!IsLinkCode(text)) return Message(404, "unknown link code");
  switch (store_.ClaimLinkCode(Sha256Hex(text), *device, Now())) {
    case LinkClaim::Joined: {
      // Read after the claim, so it names the account the device has just joined rather than the
      // one it had before.
      const std::string account = store_.AccountOf(*device);
      spdlog::info("device {} joined account {}", *device, account);
      return Answer(200, {{"message", "Device linked!"}, {"id", account}});
    }
    case LinkClaim::Expired: return Message(410, "link code expired");
    case LinkClaim::Used: return Message(409, "link code already used");
    case LinkClaim::Unknown: break;
  }
  return Message(404, "unknown link code");
}

Reply Api::LookUpSave(const Call& call, const std::string& user, const std::string& game) {
  auto device = Authorized(call);
  if (!device) return Message(401, "a valid bearer token is required");
  if (!IsSafeSegment(user) || !IsSafeSegment(game)) return Message(400, "bad path segment");
  // Decided before the record is looked for: the answer says nothing about whether it exists.
  const std::string account = store_.AccountOf(*device);
  if (user != account) return Message(403, "this save belongs to another account");
  auto rec = store_.LatestSave(account, game);
  if (!rec) return Message(404, "NO SAVE");
  // The outer "__v" is the save's revision, the number a later Upload has to send in If-Match. The
  // "_id" is put together from account, game and revision, so revision 3 of game g ends in ".g.3".
  json download{{"_id", account + "." + game + "." + std::to_string(rec->revision)},
                {"create_at", IsoTime(rec->createdAt)},
                {"updated_at", IsoTime(rec->updatedAt)},
                {"__v", rec->revision},
                {"game", {{"name", "Slate Fable"}, {"_id", game}, {"package_name", game}, {"created_at", IsoTime(rec->createdAt)},
                          {"updated_at", IsoTime(rec->updatedAt)}, {"__v", 0}}},
                {"user", {{"_id", account}, {"name", "Player " + account.substr(0, 8)}}},
                {"data", rec->data}};
  return Answer(200, {{"data", download}});
}

Reply Api::Upload(const Call& call) {
  Posted in;
  if (auto refused = ReadPosted(call, in)) return *refused;
  const std::string account = store_.AccountOf(in.device);
  if (in.user != account) return Message(403, "this save belongs to another account");
  auto data = in.body.find("data");
  if (data == in.body.end() || !data->is_string()) return Message(400, "data must be the save record as JSON text");
  // The record is JSON text inside the JSON body. It is parsed only to check its shape and limits;
  // the text is stored as it was sent.
  auto record = eng::net::ReadJson(data->get_ref<const std::string&>(), {kMaxBody, 6, 20000});
  if (!record || !record->is_object()) return Message(400, "data must be a JSON object");
  // Without the revision the writer last saw, a device that never looked would overwrite a
  // newer save.
  const int64_t seen = IfMatchRevision(call.ifMatch);
  if (seen < 0) return Message(428, "If-Match with the revision last seen (0 for none) is required");
  // The store decides from the revision seen whether to write. On a conflict the 409 carries the
  // store's revision, so the client can tell that its copy is behind.
  const SaveWrite w = store_.PutSave(account, in.game, seen, data->get<std::string>(), Now(), opts_.savesKept);
  if (!w.written) return Answer(409, {{"message", "a newer save is on the server"}, {"revision", w.revision}});
  return Answer(200, {{"message", "Save data successfully!"}, {"revision", w.revision}});
}

// The handlers keep a pointer to this Api, so it must outlive the server. The size limit is set
// here as well as in Handle, because Handle can also be called directly, without HTTP.
void Api::Mount(httplib::Server& server) {
  server.set_payload_max_length(kMaxBody);
  auto serve = [this](const httplib::Request& req, httplib::Response& res) {
    Call call{req.method, req.path, req.body, req.get_header_value("Authorization"), req.get_header_value("SF-Protocol"), req.remote_addr,
              req.get_header_value("If-Match")};
    Reply r = Handle(call);
    res.status = r.status;
    res.set_header("SF-Protocol", std::to_string(kProtocol));
    res.set_content(r.body, "application/json");
  };
  // Catches every path, because Route does the matching and gives its own 404.
  server.Get(R"(/.*)", serve);
  server.Post(R"(/.*)", serve);
  // Replies from the handlers already have a body and are left alone; this fills in errors the
  // HTTP library raises itself, so that they are JSON too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    res.set_header("SF-Protocol", std::to_string(kProtocol));
    res.set_content(json{{"message", "HTTP " + std::to_string(res.status)}}.dump(), "application/json");
  });
}

}  // namespace sfs
