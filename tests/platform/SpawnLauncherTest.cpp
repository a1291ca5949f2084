// The launcher the editor's Play starts the game with: a file handed to a
// program is waited for until the program has opened it, so that removing it
// then never takes it from under a program that has not read it yet.
#include "platform/SpawnLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/TestSupport.h"

namespace vimblo {
namespace {

std::string Text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Waits (up to a minute) for a file a child writes to hold `want`.
bool Holds(const std::string& path, const std::string& want) {
    for (int i = 0; i < 600; ++i) {
        if (Text(path) == want)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(SpawnLauncher, AProgramStartedAMomentAgoOpensItsFileBeforeItIsRemoved) {
    TempDir dir;
    const std::string map = dir.Write("level.vcm", "the level");
    SpawnLauncher launcher;
    // Slow to start, as a game is: it reads its file a while later.
    launcher.Start("/bin/sh", {"-c", "sleep 0.5; cat \"$0\" > \"$0.read\"", map});
    launcher.AwaitOpened(map, 60000);
    std::filesystem::remove(map);
    EXPECT_TRUE(Holds(map + ".read", "the level"));
}

TEST(SpawnLauncher, AProgramThatEndsWithoutOpeningItsFileEndsTheWait) {
    TempDir dir;
    const std::string map = dir.Write("level.vcm", "the level");
    SpawnLauncher launcher;
    launcher.Start("/bin/sh", {"-c", "exit 3", map});
    const auto start = std::chrono::steady_clock::now();
    launcher.AwaitOpened(map, 60000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Files it was not given are not waited for.
    launcher.AwaitOpened(dir / "other.vcm", 60000);
}

}  // namespace
}  // namespace vimblo
