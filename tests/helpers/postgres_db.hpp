#pragma once
// A database of its own on the throwaway PostgreSQL cluster of scripts/with-postgres.sh, for
// the server tests and benchmarks.
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace sftest {

// The throwaway PostgreSQL cluster that scripts/test.sh starts on loopback, as
// "postgresql://user@127.0.0.1:PORT", or "" when none runs.
inline std::string PostgresBase() {
  const char* v = std::getenv("SF_TEST_POSTGRES");
  return v ? v : "";
}

// A database of its own on that cluster, dropped when the object goes.
class PostgresDatabase {
 public:
  PostgresDatabase() {
    static std::atomic<int> n{0};
    name_ = "sf_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    ok_ = Admin("CREATE DATABASE " + name_);
  }
  ~PostgresDatabase() { Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
  bool ok() const { return ok_; }
  std::string url() const { return PostgresBase() + "/" + name_; }

 private:
  static bool Admin(const std::string& sql) {
    PGconn* c = PQconnectdb((PostgresBase() + "/postgres").c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PGresult* r = PQexec(c, sql.c_str());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
    }
    PQfinish(c);
    return ok;
  }
  std::string name_;
  bool ok_ = false;
};

}  // namespace sftest
