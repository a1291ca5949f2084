#include "platform/ProgramMain.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace vimblo {

int RunWindowProgram(const char* programName, const std::function<int(SdlPump&)>& run) {
    std::unique_ptr<SdlSession> session;
    try {
        session = std::make_unique<SdlSession>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programName, e.what());
        return 1;
    }
    SdlPump pump;
    std::string error;
    try {
        return run(pump);
    } catch (const EndProgram& end) {
        return end.Code;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // The program's windows are gone; the message goes to a box of its own,
    // and to stderr for a terminal or a log.
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    try {
        FormDialogs(pump, programName).MessageBox(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot show the message: %s\n", programName, e.what());
    }
    return 1;
}

}  // namespace vimblo
