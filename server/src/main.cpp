// slate-fable-server: serves level tracking and counts, remote settings, devices and tokens.
//   slate-fable-server [--listen 127.0.0.1] [--port 3001] [--port-file F] [--db F]
//   slate-fable-server config set KEY VALUE | config list   [--db F]
#include <CLI/CLI.hpp>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "api.hpp"
#include "game/services/remote/remote_keys.hpp"

namespace {

// A signal handler gets no context argument, so it reaches main's local server through this
// pointer, which is null until the port is bound.
httplib::Server* g_server = nullptr;
extern "C" void OnSignal(int) {
  if (g_server) g_server->stop();
}

bool WritePortFile(const std::string& file, int port) {
  // The number goes to a sibling file that is then renamed into place, so a process waiting for
  // the port file does not find it there but still empty.
  const std::string tmp = file + ".tmp";
  {
    // The inner block closes the stream, which flushes it, before the rename below.
    std::ofstream out(tmp, std::ios::trunc);
    out << port << '\n';
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

int ConfigSet(sfs::SaveStore& store, const std::string& key, const std::string& value) {
  const auto* row = game::remote::FindRow(key);
  if (!row) {
    std::string names;
    for (auto& r : game::remote::kRows) names += std::string(names.empty() ? "" : ", ") + std::string(r.remoteKey);
    std::fprintf(stderr, "unknown setting '%s'; the settings are: %s\n", key.c_str(), names.c_str());
    return 2;
  }
  // A value of exactly kMaxValueBytes is still accepted. Both refusals return 2 before the store
  // is touched, while main uses 1 for a failure to open or listen.
  if (value.size() > game::remote::kMaxValueBytes) {
    std::fprintf(stderr, "a value holds at most %zu bytes\n", game::remote::kMaxValueBytes);
    return 2;
  }
  // Kept under the remote name, whichever name was given.
  store.SetSetting(std::string(row->remoteKey), value);
  std::printf("%s = %s\n", std::string(row->remoteKey).c_str(), value.c_str());
  return 0;
}

// The database address without a password, for the log.
std::string RedactedDb(const std::string& address) {
  // Query parameters may carry a password too.
  const std::string db = address.substr(0, address.find('?'));
  const auto scheme = db.find("://");
  const auto at = db.find('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return db;
  const auto colon = db.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return db;
  return db.substr(0, colon) + ":***" + db.substr(at);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"slate-fable-server - level tracking, counts and remote settings for Slate Fable"};
  std::string listen = "127.0.0.1", portFile, db = "slate-fable-server.db";
  int port = 3001, threads = 16;
  bool verbose = false;
  // The options below are bound to these fields by reference, so a flag that is not given leaves
  // the default from ApiOptions.
  sfs::ApiOptions api;
  cli.add_option("--listen", listen, "Address to listen on");
  cli.add_option("--port", port, "Port to listen on; 0 picks a free one")->check(CLI::Range(0, 65535));
  cli.add_option("--port-file", portFile, "Write the port listened on to this file once ready");
  cli.add_option("--db", db, "sqlite:PATH (or a bare PATH) or postgresql://user@host:port/dbname");
  cli.add_option("--threads", threads, "Requests served at once")->check(CLI::Range(1, 256));
  cli.add_option("--rate-limit", api.ratePerSecond, "Requests a second from one address (0: no limit)")->check(CLI::Range(0.0, 1e6));
  cli.add_option("--rate-burst", api.rateBurst, "Requests one address may make at once")->check(CLI::Range(1.0, 1e6));
  cli.add_option("--auth-rate-limit", api.authPerSecond, "Registrations and token requests a second from one address")->check(CLI::Range(0.0, 1e6));
  cli.add_option("--auth-burst", api.authBurst, "Registrations and token requests one address may make at once")->check(CLI::Range(1.0, 1e6));
  cli.add_option("--token-seconds", api.tokenSeconds, "Lifetime of a token")->check(CLI::Range(1, 86400));
  cli.add_option("--link-code-seconds", api.linkCodeSeconds, "Lifetime of a link code")->check(CLI::Range(1, 86400));
  cli.add_flag("--verbose", verbose, "Log every request");
  auto* config = cli.add_subcommand("config", "Remote settings");
  auto* set = config->add_subcommand("set", "Set a remote setting");
  std::string key, value;
  set->add_option("KEY", key)->required();
  set->add_option("VALUE", value)->required();
  config->add_subcommand("list", "Print the remote settings")->fallthrough();
  config->require_subcommand(1);
  // Fallthrough hands options a subcommand does not know to its parent, which is what lets --db
  // stand after "config set KEY VALUE".
  config->fallthrough();
  set->fallthrough();
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(verbose ? spdlog::level::debug : spdlog::level::info);

  std::unique_ptr<sfs::SaveStore> store;
  try {
    store = sfs::OpenStore(db);
  } catch (const std::exception& e) {
    spdlog::error("cannot open {}: {}", RedactedDb(db), e.what());
    return 1;
  }
  // Settings are handled once the store is open and before any socket exists. Exactly one
  // subcommand is required, so if it is not "set" it is "list".
  if (config->parsed()) {
    if (set->parsed()) return ConfigSet(*store, key, value);
    for (auto& [k, v] : store->Settings()) std::printf("%s = %s\n", k.c_str(), v.c_str());
    return 0;
  }

  httplib::Server server;
  // The server calls this when it starts to listen and owns the pool it gets back.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.set_tcp_nodelay(true);
  // A connection occupies a pool thread while it is served, so a silent peer may hold one for only
  // about five seconds per read or write.
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  sfs::Api handler(*store, api);
  handler.Mount(server);
  if (verbose)
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      spdlog::debug("{} {} {}", req.method, req.path, res.status);
    });
  // The two calls report differently: bind_to_any_port returns the chosen port or a negative
  // number, bind_to_port only a bool. Both are brought to one form, a port or -1.
  const int bound = port == 0 ? server.bind_to_any_port(listen) : (server.bind_to_port(listen, port) ? port : -1);
  if (bound <= 0) {
    spdlog::error("cannot listen on {}:{}", listen, port);
    return 1;
  }
  g_server = &server;
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  // Written only after binding, because with --port 0 the number is not known earlier.
  if (!portFile.empty() && !WritePortFile(portFile, bound)) {
    spdlog::error("cannot write {}", portFile);
    return 1;
  }
  spdlog::info("listening on http://{}:{} (database {}, schema {})", listen, bound, RedactedDb(db), store->SchemaVersion());
  // Blocks here until OnSignal stops the server.
  server.listen_after_bind();
  g_server = nullptr;
  spdlog::info("stopped");
  return 0;
}
