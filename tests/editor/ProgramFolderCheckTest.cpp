// The editor's start-up check of its program folder, with folders that the
// user running the check cannot write (as root the check runs in a child
// process that has dropped to an unprivileged user, since root writes anywhere).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "editor/ProgramFolderCheck.h"
#include "tests/TestSupport.h"

namespace vimblo {
namespace {

constexpr uid_t kNobody = 65534;

// Runs the check as a user without privileges; "?" when that cannot be done.
std::string CheckUnprivileged(const std::string& folder) {
    if (geteuid() != 0)
        return ProgramFolderWriteProblem(folder);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "?";
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        std::string problem = ProgramFolderWriteProblem(folder);
        ssize_t ignored = write(pipeFds[1], problem.data(), problem.size());
        (void)ignored;
        _exit(0);
    }
    close(pipeFds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        out.append(buf, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "?";
}

TEST(ProgramFolderCheck, NamesTheFolderTheEditorCannotWrite) {
    struct Case {
        const char* what;
        mode_t folder;
        int data;           // -1: no Data/ folder
        const char* named;  // "" when there is no problem
    };
    const Case cases[] = {
        {"both writable", 0777, 0777, ""},
        {"no Data/ yet", 0777, -1, ""},
        {"read-only program folder", 0555, 0777, "/prog ("},
        {"read-only Data/", 0777, 0555, "/prog/Data ("},
        {"an installed folder", 0755, 0755, "/prog ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        chmod(dir.Path().c_str(), 0755);
        const std::string prog = dir / "prog";
        std::filesystem::create_directory(prog);
        if (c.data >= 0) {
            std::filesystem::create_directory(prog + "/Data");
            chmod((prog + "/Data").c_str(), mode_t(c.data));
        }
        chmod(prog.c_str(), c.folder);
        std::string problem = CheckUnprivileged(prog);
        chmod(prog.c_str(), 0755);
        ASSERT_NE(problem, "?") << "could not run the check without privileges";
        if (std::string(c.named).empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(prog.substr(0, prog.size() - 5) + c.named), std::string::npos)
                << problem;
            EXPECT_NE(problem.find("Levels can still be"), std::string::npos) << problem;
        }
    }
}

}  // namespace
}  // namespace vimblo
