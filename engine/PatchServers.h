#pragma once
// The patch servers of a pass, in the operator's order: the update list
// comes from the first that delivers a valid one, each packed file, delta
// and zstd copy from that server first and from the others in turn when it
// fails there. A server that could not be reached at all is not asked again
// in the pass; one that stalled a transfer or was busy is asked last for
// the files after it.
#include <cstddef>
#include <string>
#include <vector>

namespace orv {

class TPatchServers {
 public:
  // Each base URL gets a trailing "/" when it has none. Raises when the
  // list is empty.
  explicit TPatchServers(std::vector<std::string> baseUrls);

  std::size_t Count() const { return urls_.size(); }
  const std::string& BaseUrl(std::size_t server) const { return urls_.at(server); }

  // The server whose list the pass applies; the first until one is chosen.
  void ChooseListServer(std::size_t server) { listServer_ = server; }
  const std::string& ListServerUrl() const { return urls_[listServer_]; }

  // The servers in the order a file tries them: the list server first,
  // then those after it, wrapping round; those set aside last, in the order
  // they were set aside.
  std::vector<std::size_t> Order() const;
  // The server of a file's attempt-th try (from 0 to Count() - 1) in Order().
  std::size_t InTurn(std::size_t attempt) const { return Order().at(attempt); }
  // A server that stalled a transfer or was busy: the files after it try it last.
  void SetAside(std::size_t server);

  void MarkUnreachable(std::size_t server) { unreachable_.at(server) = true; }
  bool Unreachable(std::size_t server) const { return unreachable_.at(server); }

  // The URL of an entry's packed file on a server: the list path with "/"
  // for "\" and its other bytes as a URL path needs them (UrlPathText),
  // ".bz2", and the listed sum as a query that static servers
  // ignore and caches key on, so no cache serves an older release's copy
  // (left out when the sum is not 32 hexadecimal digits: such an entry
  // never matches anyway, and its text stays out of the URL).
  std::string PackedUrl(std::size_t server, const std::string& listPath, const std::string& listedSum) const;

 private:
  std::vector<std::string> urls_;
  std::vector<bool> unreachable_;
  std::vector<std::size_t> setAside_;
  std::size_t listServer_ = 0;
};

}  // namespace orv
