#pragma once
// A release folder published by patch-tree's own build, the nginx that
// serves the tree, and a game folder updated from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "PassHarness.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "tools/TreeBuilder.h"

namespace orv::test {

class BuiltTreeTest : public ::testing::Test {
 protected:
  tools::TBuildOptions Options() const {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Out();
    options.criticalPatterns = {"system/*"};
    return options;
  }
  std::filesystem::path Out() const { return served / "upd/patch"; }
  tools::TBuildReport Build() { return tools::BuildTree(Options()); }

  PassRecord Pass(std::int32_t lastRevision) {
    if (!server) server = std::make_unique<NginxServer>(served.path());
    PassSettings settings;
    settings.patchUrls = {server->Url("upd/patch/")};
    settings.lastRevision = lastRevision;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }

  TempDir release;
  TempDir served;
  TempDir game;
  std::unique_ptr<NginxServer> server;
};

}  // namespace orv::test
