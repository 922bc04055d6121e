// Servers that are busy (503, 429): a busy answer is no failure but a
// reason to ask again later, as the server asks or after a growing,
// jittered wait, the list and every file alike; another mirror is asked
// first meanwhile; an entry fails only when its server stays busy past a
// bound; a pause ends such a wait; and many clients behind one address,
// turned away by a server's connection and request limits, all complete.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "PassHarness.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kAllUpdated = "All the files have been updated";

class BusyServerTest : public PassTest {
 protected:
  void AddFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) tree.AddFile("files_critical", name, std::string("new ") + name);
    tree.Publish();
  }
  PassSettings Settings(const std::vector<std::string>& urls) {
    PassSettings settings;
    settings.patchUrls = urls;
    settings.retryPause = 50ms;
    return settings;
  }
  void ExpectInstalled(std::initializer_list<const char*> names) {
    for (const char* name : names) EXPECT_EQ(Game(name), std::string("new ") + name) << name;
  }
};

// The list and two files are turned away twice each, with each form of a
// server's own wait and with none; the third answer serves each.
TEST_F(BusyServerTest, BusyListAndFilesAreAskedAgainUntilServed) {
  AddFiles({"a.dat", "b.dat", "c.dat"});
  FaultServer busy(served.path());
  const struct {
    const char* path;
    std::vector<std::string> retryAfter;
  } cases[] = {{"upd/patch/files.lst.bz2", {"0"}},
               {"upd/patch/a.dat.bz2", {"Thu, 01 Jan 1970 00:00:00 GMT"}},
               {"upd/patch/b.dat.bz2", {}}};
  for (const auto& c : cases) busy.SetFault(c.path, Fault{Fault::Kind::Busy, 0, c.retryAfter, 2});

  const PassRecord pass = Run(Settings({busy.Url("upd/patch/")}));

  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  ExpectInstalled({"a.dat", "b.dat", "c.dat"});
  EXPECT_EQ(pass.storedRevision, 5);
  for (const auto& c : cases) EXPECT_EQ(busy.Requests(c.path), 3) << c.path;
  EXPECT_EQ(busy.Requests("upd/patch/c.dat.bz2"), 1);
}

// A server that stays busy fails its entry once the waits pass the bound,
// with that cause; the entries after it are installed.
TEST_F(BusyServerTest, ServerBusyPastTheBoundFailsOnlyThatEntry) {
  AddFiles({"a.dat", "b.dat"});
  WriteFileBytes(game / "a.dat", "old a");
  FaultServer busy(served.path());
  busy.SetFault("upd/patch/a.dat.bz2", Fault{Fault::Kind::Busy, 0, {}, 0});
  PassSettings settings = Settings({busy.Url("upd/patch/")});
  settings.busyBound = 1s;

  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("\"a.dat\": cannot download"), std::string::npos) << pass.failures[0];
  EXPECT_NE(pass.failures[0].find("the server stayed busy (HTTP status 503) through"), std::string::npos)
      << pass.failures[0];
  EXPECT_EQ(Game("a.dat"), "old a");
  ExpectInstalled({"b.dat"});
  EXPECT_GT(busy.Requests("upd/patch/a.dat.bz2"), 2) << "asked again while the bound lasted";
  EXPECT_EQ(pass.storedRevision, -100);
}

// The list's server is busy for a file, and asks for a minute: the next
// mirror serves it at once, and the files after it are asked of that
// mirror first.
TEST_F(BusyServerTest, BusyServerIsLeftForTheNextMirror) {
  AddFiles({"a.dat", "b.dat", "c.dat"});
  FaultServer busy(served.path());
  busy.SetFault("upd/patch/a.dat.bz2", Fault{Fault::Kind::Busy, 0, {"60"}, 0});

  const PassRecord pass = Run(Settings({busy.Url("upd/patch/"), PatchUrl()}));

  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  ExpectInstalled({"a.dat", "b.dat", "c.dat"});
  EXPECT_EQ(busy.Requests("upd/patch/files.lst.bz2"), 1) << "the list came from the busy server";
  EXPECT_EQ(busy.Requests("upd/patch/a.dat.bz2"), 1);
  for (const char* name : {"b.dat", "c.dat"})
    EXPECT_EQ(busy.Requests(std::string("upd/patch/") + name + ".bz2"), 0) << name;
  for (const char* name : {"a.dat", "b.dat", "c.dat"})
    EXPECT_EQ(Server().Requests(std::string("upd/patch/") + name + ".bz2"), 1) << name;
}

// A mirror busy for everything, its list included, and asking for a
// minute: while the next server gives a list, the busy one is not waited
// for, so a mirror that stays busy does not hold up every pass.
TEST_F(BusyServerTest, BusyListServerIsNotWaitedForWhileAnotherGivesTheList) {
  AddFiles({"a.dat", "b.dat"});
  FaultServer busy(served.path());
  busy.SetFaultForAll(Fault{Fault::Kind::Busy, 0, {"60"}, 0});

  const PassRecord pass = Run(Settings({busy.Url("upd/patch/"), PatchUrl()}));

  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  ExpectInstalled({"a.dat", "b.dat"});
  EXPECT_EQ(busy.Requests("upd/patch/files.lst.bz2"), 1) << "the busy list server was asked again";
  EXPECT_EQ(Server().Requests("upd/patch/files.lst.bz2"), 1);
}

// A pause while the pass waits for a busy server ends the wait: the
// transfers are closed, and going on asks the server again.
TEST_F(BusyServerTest, PauseDuringTheWaitForABusyServerThenGoingOn) {
  AddFiles({"a.dat"});
  FaultServer busy(served.path());
  busy.SetFault("upd/patch/a.dat.bz2", Fault{Fault::Kind::Busy, 0, {"60"}, 1});
  TTransferSwitch control;
  PassSettings settings = Settings({busy.Url("upd/patch/")});
  settings.control = &control;
  std::atomic<bool> pausedInTheWait{false};
  std::thread pauser([&] {
    while (busy.Requests("upd/patch/a.dat.bz2") < 1) std::this_thread::sleep_for(10ms);
    control.Pause();
    while (!control.TransfersClosed()) std::this_thread::sleep_for(10ms);
    pausedInTheWait = busy.Requests("upd/patch/a.dat.bz2") == 1;
    control.Resume();
  });

  const PassRecord pass = Run(settings);
  pauser.join();

  EXPECT_TRUE(pausedInTheWait);
  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  ExpectInstalled({"a.dat"});
  EXPECT_EQ(busy.Requests("upd/patch/a.dat.bz2"), 2);
}

// Twenty clients behind one address against a server that takes four
// connections of an address at once and so many requests a second, with
// a speed limit that keeps connections busy: every client is turned away
// many times, and every one completes.
TEST_F(BusyServerTest, TwentyClientsBehindOneAddressAllComplete) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own, with limits";
  constexpr int kClients = 20;
  constexpr int kFiles = 5;
  constexpr std::size_t kSize = 6144;  // nginx sends a second's worth at once, the rest a second later
  for (int i = 0; i < kFiles; ++i)
    tree.AddFile("files_critical", "data\\f" + std::to_string(i) + ".dat", Incompressible(kSize, 100 + i));
  tree.Publish();
  const NginxServer limited(served.path(),
                            "limit_conn per_address 4;\n"
                            "limit_req zone=requests burst=5 nodelay;\n"
                            "limit_req_status 429;\n"
                            "limit_rate 4k;\n"
                            "add_header Retry-After $retry_after always;",
                            "limit_conn_zone $binary_remote_addr zone=per_address:1m;\n"
                            "limit_req_zone $binary_remote_addr zone=requests:1m rate=15r/s;\n"
                            // Connections turned away are told when to come back; requests, not.
                            "map $status $retry_after { 503 1; default \"\"; }");
  std::vector<std::unique_ptr<TempDir>> folders;
  for (int i = 0; i < 2 * kClients; ++i) folders.push_back(std::make_unique<TempDir>());
  std::vector<ShellResult> results(kClients, ShellResult{-1, {}});
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      const std::string config = folders[kClients + i]->path().string();
      results[i] = RunCommand("XDG_CONFIG_HOME='" + config + "' XDG_CACHE_HOME='" + config + "' " + UPDATE_CLIENT +
                              " --game-folder '" + folders[i]->path().string() + "' --patch-url " +
                              limited.Url("upd/patch/") + " 2>&1");
    });
  }
  for (std::thread& client : clients) client.join();

  int completed = 0;
  for (int i = 0; i < kClients; ++i) {
    bool whole = results[i].exitCode == 0;
    for (int file = 0; file < kFiles; ++file) {
      const fs::path installed = folders[i]->path() / "data" / ("f" + std::to_string(file) + ".dat");
      whole = whole && fs::exists(installed) && ReadFileBytes(installed) == Incompressible(kSize, 100 + file);
    }
    completed += whole ? 1 : 0;
    EXPECT_TRUE(whole) << "client " << i << ": " << results[i].output;
  }
  std::cout << completed << " of " << kClients << " clients complete\n";
  int total = 0;
  int busyConnections = 0;
  int busyRequests = 0;
  const std::string log = limited.AccessLog();
  for (std::size_t at = log.find("\" "); at != std::string::npos; at = log.find("\" ", log.find('\n', at))) {
    const int status = std::atoi(log.c_str() + at + 2);
    ++total;
    busyConnections += status == 503 ? 1 : 0;
    busyRequests += status == 429 ? 1 : 0;
  }
  std::cout << "requests " << total << ", 503: " << busyConnections << ", 429: " << busyRequests << "\n";
  RecordProperty("requests", total);
  RecordProperty("busy503", busyConnections);
  RecordProperty("busy429", busyRequests);
  EXPECT_GT(busyConnections + busyRequests, 0) << "the limits turned no client away";
}

}  // namespace
}  // namespace orv::test
